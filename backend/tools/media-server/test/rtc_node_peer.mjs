// One official @livekit/rtc-node participant for a test driven from outside: it joins a running
// server, publishes a tone, and measures the first other participant's audio that arrives. It keeps
// publishing until its standard input ends, so the other side can measure it as long as it needs.
// Prints "joined" once its track is published, then "RESULT" and the measurement as JSON.
//
// usage: node test/rtc_node_peer.mjs '{"url", "token", "frequency"}'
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

const RATE = 48000;
const FRAME = RATE / 100;
const config = JSON.parse(process.argv[2]);

function goertzel(samples, frequency) {
  const k = 2 * Math.cos((2 * Math.PI * frequency) / RATE);
  let s1 = 0;
  let s2 = 0;
  for (const x of samples) [s1, s2] = [x + k * s1 - s2, s1];
  return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// Half a second of sound from the first loud frame on: its level and its strongest frequency.
async function measure(track) {
  const samples = [];
  for await (const frame of new AudioStream(track, RATE, 1)) {
    const chunk = Array.from(frame.data, (x) => x / 32768);
    const rms = Math.sqrt(chunk.reduce((a, x) => a + x * x, 0) / chunk.length);
    if (!samples.length && rms < 0.01) continue;
    samples.push(...chunk);
    if (samples.length >= RATE / 2) break;
  }
  const window = samples.slice(0, RATE / 2);
  let best = 100;
  for (let f = 100; f <= 2000; f += 20) if (goertzel(window, f) > goertzel(window, best)) best = f;
  let fine = best;
  for (let f = best - 20; f <= best + 20; f += 1) if (goertzel(window, f) > goertzel(window, fine)) fine = f;
  return { rms: Math.sqrt(window.reduce((a, x) => a + x * x, 0) / window.length), frequency: fine };
}

async function main() {
  const room = new Room();
  const heard = new Promise((resolve, reject) => {
    room.on(RoomEvent.TrackSubscribed, (track, _publication, participant) => {
      if (track.kind !== TrackKind.KIND_AUDIO) return;
      measure(track).then((result) => resolve({ from: participant.identity, ...result }), reject);
    });
  });
  await room.connect(config.url, config.token, { autoSubscribe: true });
  const source = new AudioSource(RATE, 1);
  await room.localParticipant.publishTrack(LocalAudioTrack.createAudioTrack('tone', source),
    new TrackPublishOptions({ source: TrackSource.SOURCE_MICROPHONE }));
  console.log('joined');
  let phase = 0;
  let sent = 0;
  const started = Date.now();
  let pumping = true;
  const pump = setInterval(async () => {
    while (pumping && sent * 10 < Date.now() - started + 40) {
      const data = new Int16Array(FRAME);
      for (let i = 0; i < FRAME; i += 1) {
        data[i] = Math.round(Math.sin(phase) * 0.3 * 32767);
        phase += (2 * Math.PI * config.frequency) / RATE;
      }
      sent += 1;
      await source.captureFrame(new AudioFrame(data, RATE, 1, FRAME));
    }
  }, 5);
  heard.then((result) => console.log(`RESULT ${JSON.stringify(result)}`),
    (error) => console.log(`RESULT ${JSON.stringify({ error: String(error) })}`));
  await new Promise((resolve) => {
    process.stdin.on('end', resolve);
    process.stdin.on('close', resolve);
    process.stdin.resume();
  });
  pumping = false;
  clearInterval(pump);
  await room.disconnect();
}

main().then(async () => {
  await dispose();
  process.exit(0);
}, (error) => {
  console.error(error?.stack ?? String(error));
  console.log(`RESULT ${JSON.stringify({ error: String(error?.message ?? error) })}`);
  process.exit(1);
});
