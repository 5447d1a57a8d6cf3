// Who is speaking, judged per audio publication over short windows of packets.
//
// The level comes from the ssrc-audio-level header extension (RFC 6464: 0 is the loudest, 127
// silence, in -dBov). A sender without that extension is judged by the size of its Opus frames:
// speech and tones take tens of bytes a frame, silence a few.

const ACTIVE_DBOV = 50; // a packet at least this loud (-50 dBov) counts as sound
const MIN_LOUD_SHARE = 0.3; // of the packets a window should hold
const PACKETS_PER_WINDOW = 15; // 20 ms frames in a 300 ms window
const LOUD_FRAME_BYTES = 20; // Opus frame size that counts as sound when no level is sent

export function levelFromDbov(dbov) {
  return Math.min(1, Math.max(0, 10 ** (-dbov / 20)));
}

/** The audio level of an RTP packet in -dBov, or null when the packet carries none. */
export function audioLevelOf(rtp, extensionId) {
  if (extensionId == null) return null;
  const ext = rtp.header.extensions.find((e) => e.id === extensionId);
  if (!ext || !ext.payload?.length) return null;
  return ext.payload[0] & 0x7f;
}

export class SpeakerMeter {
  constructor(onChange) {
    this.onChange = onChange; // ([{publication, level, active}]) => void
    this.windows = new Map(); // publication -> {loud, packets, levelSum, levelCount}
    this.active = new Map(); // publication -> level while active
  }

  packet(publication, rtp, extensionId) {
    let window = this.windows.get(publication);
    if (!window) {
      window = { loud: 0, packets: 0, loudest: 127 };
      this.windows.set(publication, window);
    }
    window.packets += 1;
    const dbov = audioLevelOf(rtp, extensionId);
    if (dbov !== null) {
      if (dbov <= ACTIVE_DBOV) window.loud += 1;
      window.loudest = Math.min(window.loudest, dbov);
    } else if (rtp.payload.length >= LOUD_FRAME_BYTES) {
      window.loud += 1;
      window.loudest = Math.min(window.loudest, 20);
    }
  }

  forget(publication) {
    this.windows.delete(publication);
    if (this.active.delete(publication)) {
      this.onChange([{ publication, level: 0, active: false }]);
    }
  }

  /** Closes the current window of every publication and reports who started or stopped speaking. */
  tick(publications) {
    const changes = [];
    for (const publication of publications) {
      if (publication.kind !== 'audio') continue;
      const window = this.windows.get(publication) ?? { loud: 0, packets: 0, loudest: 127 };
      this.windows.delete(publication);
      const speaking = !publication.muted && window.loud >= PACKETS_PER_WINDOW * MIN_LOUD_SHARE;
      const level = speaking ? levelFromDbov(window.loudest) : 0;
      if (speaking && !this.active.has(publication)) {
        this.active.set(publication, level);
        changes.push({ publication, level, active: true });
      } else if (!speaking && this.active.has(publication)) {
        this.active.delete(publication);
        changes.push({ publication, level: 0, active: false });
      }
    }
    if (changes.length) this.onChange(changes);
  }
}
