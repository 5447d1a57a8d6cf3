// Two official LiveKit Node clients in one room of this server: "speaker" publishes a sine tone,
// "listener" subscribes and measures what arrives. Prints one JSON line with the measurements.
//
// usage: node test/two_participants.mjs '{"apiKey", "apiSecret", "speakerToken", "listenerToken",
//                                         "frequency", "amplitude"}'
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
  dispose,
} from '@livekit/rtc-node';

import { startServer } from '../server.mjs';

const RATE = 48000;
const FRAME = RATE / 100; // 10 ms
const MEASURE_SAMPLES = RATE; // one second of what arrives
const SOUND_RMS = 0.01;

const config = JSON.parse(process.argv[2]);
const seen = { listenerSawSpeaker: false, speakerWasActive: false, subscribed: null, disconnected: false };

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

/** RMS (0..1) and frequency (from zero crossings) of the first second of sound on the track. */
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
  let crossings = 0;
  for (let i = 0; i < filled; i += 1) {
    sum += samples[i] ** 2;
    if (i > 0 && (samples[i - 1] < 0) !== (samples[i] < 0)) crossings += 1;
  }
  return { rms: Math.sqrt(sum / filled), frequency: crossings / 2 / (filled / RATE) };
}

async function main() {
  const server = await startServer({ host: '127.0.0.1', port: 0, apiKey: config.apiKey, apiSecret: config.apiSecret });
  const url = `ws://127.0.0.1:${server.port}`;

  const listener = new Room();
  const heard = new Promise((resolve, reject) => {
    listener.on(RoomEvent.TrackSubscribed, (track, publication, participant) => {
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
  await Promise.race([listener.connect(url, config.listenerToken, { autoSubscribe: true }), deadline(15000, 'listener join')]);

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

  const result = await Promise.race([heard, deadline(20000, 'tone at the listener')]);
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
