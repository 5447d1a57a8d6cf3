// Two official LiveKit Node clients in one room of this server: "speaker" publishes a sine tone,
// "listener" subscribes and measures what arrives. Prints one JSON line with the measurements.
//
// usage: node test/two_participants.mjs '{"apiKey", "apiSecret", "speakerToken", "listenerToken",
//                                         "frequency", "amplitude", "video", "speakerFirst"}'
// With "video" {width, height} the speaker also shares a screen (VP8, simulcast) and the listener
// counts the frames that arrive and their size.
// The tokens are minted by the caller (the reference backend's own token code), so this also checks
// that the server accepts them.
import {
  AudioFrame,
  AudioSource,
  AudioStream,
  LocalAudioTrack,
  Room,
  RoomEvent,
  TrackKind,
  TrackPublishOptions,
  TrackSource,
  VideoBufferType,
  VideoCodec,
  VideoFrame,
  VideoSource,
  VideoStream,
  LocalVideoTrack,
  dispose,
} from '@livekit/rtc-node';

import { startServer } from '../server.mjs';

const RATE = 48000;
const FRAME = RATE / 100; // 10 ms
const MEASURE_SAMPLES = RATE; // one second of what arrives
const SOUND_RMS = 0.01;

const config = JSON.parse(process.argv[2]);
const seen = { listenerSawSpeaker: false, speakerWasActive: false, subscribed: null, disconnected: false };
const VIDEO_FRAMES = 10;

function deadline(ms, what) {
  return new Promise((_, reject) => setTimeout(() => reject(new Error(`timed out: ${what}`)), ms).unref());
}

function toneFrames(frequency, amplitude) {
  let phase = 0;
  return () => {
    const data = new Int16Array(FRAME);
    for (let i = 0; i < FRAME; i += 1) {
      data[i] = Math.round(Math.sin(phase) * amplitude * 32767);
      phase += (2 * Math.PI * frequency) / RATE;
    }
    phase %= 2 * Math.PI;
    return new AudioFrame(data, RATE, 1, FRAME);
  };
}

/** Size of the first frames of a received video track. */
async function watch(track) {
  const sizes = [];
  for await (const event of new VideoStream(track)) {
    sizes.push([event.frame.width, event.frame.height]);
    if (sizes.length >= VIDEO_FRAMES) break;
  }
  return { frames: sizes.length, size: sizes[sizes.length - 1] };
}

/** Publishes a moving grey ramp as a screen share until stop() is called. */
async function shareScreen(participant, { width, height }) {
  const source = new VideoSource(width, height);
  const track = LocalVideoTrack.createVideoTrack('screen', source);
  const publication = await participant.publishTrack(track, new TrackPublishOptions({
    source: TrackSource.SOURCE_SCREENSHARE, videoCodec: VideoCodec.VP8, simulcast: true,
  }));
  let tick = 0;
  const timer = setInterval(() => {
    const data = new Uint8Array(width * height * 4);
    for (let i = 0; i < data.length; i += 4) {
      const v = ((i / 4) % width + tick * 8) % 256;
      data[i] = v; data[i + 1] = v; data[i + 2] = 255 - v; data[i + 3] = 255;
    }
    source.captureFrame(new VideoFrame(data, width, height, VideoBufferType.RGBA));
    tick += 1;
  }, 66);
  return async () => {
    clearInterval(timer);
    await participant.unpublishTrack(publication.sid);
  };
}

/** Strength of one frequency in the samples (Goertzel). */
function power(samples, count, frequency) {
  const k = 2 * Math.cos((2 * Math.PI * frequency) / RATE);
  let s1 = 0;
  let s2 = 0;
  for (let i = 0; i < count; i += 1) {
    const s0 = samples[i] + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - k * s1 * s2;
}

/** RMS (0..1) and dominant frequency (1 Hz steps, 50..4000 Hz) of the first second of sound on the track. */
async function measure(track) {
  const stream = new AudioStream(track, RATE, 1);
  const samples = new Float64Array(MEASURE_SAMPLES);
  let filled = 0;
  for await (const frame of stream) {
    const data = frame.data;
    let sum = 0;
    for (let i = 0; i < data.length; i += 1) sum += (data[i] / 32768) ** 2;
    if (filled === 0 && Math.sqrt(sum / data.length) < SOUND_RMS) continue; // before the tone arrives
    for (let i = 0; i < data.length && filled < MEASURE_SAMPLES; i += 1) samples[filled++] = data[i] / 32768;
    if (filled >= MEASURE_SAMPLES) break;
  }
  let sum = 0;
  for (let i = 0; i < filled; i += 1) sum += samples[i] ** 2;
  let best = 0;
  let bestPower = -1;
  for (let f = 50; f <= 4000; f += 10) {
    const p = power(samples, filled, f);
    if (p > bestPower) [best, bestPower] = [f, p];
  }
  for (let f = best - 10; f <= best + 10; f += 1) {
    const p = power(samples, filled, f);
    if (p > bestPower) [best, bestPower] = [f, p];
  }
  return { rms: Math.sqrt(sum / filled), frequency: best };
}

async function main() {
  const server = await startServer({ host: '127.0.0.1', port: 0, apiKey: config.apiKey, apiSecret: config.apiSecret });
  const url = `ws://127.0.0.1:${server.port}`;

  const listener = new Room();
  let seenVideo = () => {};
  const watched = new Promise((resolve, reject) => { seenVideo = (track) => watch(track).then(resolve, reject); });
  const heard = new Promise((resolve, reject) => {
    listener.on(RoomEvent.TrackSubscribed, (track, publication, participant) => {
      if (track.kind === TrackKind.KIND_VIDEO) {
        seen.video = { identity: participant.identity, source: publication.source };
        seenVideo(track);
        return;
      }
      if (track.kind !== TrackKind.KIND_AUDIO) return;
      seen.subscribed = { identity: participant.identity, trackSid: publication.sid, source: publication.source };
      measure(track).then(resolve, reject);
    });
  });
  listener.on(RoomEvent.ActiveSpeakersChanged, (speakers) => {
    if (speakers.some((p) => p.identity === config.speakerIdentity)) seen.listenerSawSpeaker = true;
  });
  const gone = new Promise((resolve) => {
    listener.on(RoomEvent.ParticipantDisconnected, (participant) => {
      if (participant.identity === config.speakerIdentity) resolve();
    });
  });
  const joinListener = () => Promise.race([
    listener.connect(url, config.listenerToken, { autoSubscribe: true }), deadline(15000, 'listener join')]);
  if (!config.speakerFirst) await joinListener();

  const speaker = new Room();
  speaker.on(RoomEvent.ActiveSpeakersChanged, (speakers) => {
    if (speakers.some((p) => p.identity === config.speakerIdentity)) seen.speakerWasActive = true;
  });
  await Promise.race([speaker.connect(url, config.speakerToken, { autoSubscribe: true }), deadline(15000, 'speaker join')]);
  const source = new AudioSource(RATE, 1);
  const track = LocalAudioTrack.createAudioTrack('tone', source);
  await speaker.localParticipant.publishTrack(track, new TrackPublishOptions({ source: TrackSource.SOURCE_MICROPHONE }));

  const next = toneFrames(config.frequency, config.amplitude);
  let sending = true;
  const started = Date.now();
  let sent = 0;
  const pump = (async () => {
    while (sending) {
      // Keep to real time: the tone is paced by the clock, not by how fast frames are taken.
      while (sent * 10 < Date.now() - started + 40) {
        await source.captureFrame(next());
        sent += 1;
      }
      await new Promise((r) => setTimeout(r, 5));
    }
  })();

  const stopSharing = config.video ? await shareScreen(speaker.localParticipant, config.video) : async () => {};
  // Joining a room where the tone and the screen are already published takes the other path through
  // the server: the tracks are offered at join instead of as they appear.
  if (config.speakerFirst) await joinListener();
  const result = await Promise.race([heard, deadline(20000, 'tone at the listener')]);
  if (config.video) {
    Object.assign(seen.video, await Promise.race([watched, deadline(20000, 'screen share at the listener')]));
  }
  const unpublished = new Promise((resolve) => {
    listener.on(RoomEvent.TrackUnpublished, (publication, participant) => {
      resolve({ identity: participant.identity, source: publication.source });
    });
  });
  await stopSharing();
  if (config.video) {
    seen.unpublished = await Promise.race([unpublished, deadline(10000, 'screen share unpublished')]);
  }
  // Speaker updates come every few hundred milliseconds; give them a moment.
  const waitUntil = Date.now() + 3000;
  while (!(seen.listenerSawSpeaker && seen.speakerWasActive) && Date.now() < waitUntil) {
    await new Promise((r) => setTimeout(r, 100));
  }
  sending = false;
  await pump;
  await speaker.disconnect();
  await Promise.race([gone, deadline(10000, 'speaker leaving')]).then(() => { seen.disconnected = true; }, () => {});
  await listener.disconnect();
  await server.close();
  console.log(JSON.stringify({ ...result, ...seen }));
}

main().then(async () => {
  await dispose();
  process.exit(0);
}, (error) => {
  console.error(error?.stack ?? String(error));
  console.log(JSON.stringify({ error: String(error?.message ?? error), ...seen }));
  process.exit(1);
});
