// A webrtcbin participant (test/webrtcbin_peer.py, the engine of Ostrel's client) and an official
// @livekit/rtc-node participant in one room of this server: each publishes a tone and measures the
// other's. This process carries the webrtcbin participant's signalling over the older /rtc path.
// Prints one line: RESULT and the findings as JSON.
//
// usage: node test/with_webrtcbin.mjs '{"apiKey", "apiSecret", "nodeToken", "gstToken", "python"}'
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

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
import { SignalRequest, SignalResponse } from '@livekit/protocol';
import WebSocket from 'ws';

import { startServer } from '../server.mjs';

const RATE = 48000;
const FRAME = RATE / 100;
const NODE_TONE = 440;
const GST_TONE = 660;
const config = JSON.parse(process.argv[2]);
const found = {};

const deadline = (ms, what) => new Promise((_, reject) => setTimeout(() => reject(new Error(`timed out: ${what}`)), ms).unref());

function goertzel(samples, frequency) {
  const k = 2 * Math.cos((2 * Math.PI * frequency) / RATE);
  let s1 = 0;
  let s2 = 0;
  for (const x of samples) [s1, s2] = [x + k * s1 - s2, s1];
  return s1 * s1 + s2 * s2 - k * s1 * s2;
}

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

function startGstPeer(url) {
  const ws = new WebSocket(`${url}/rtc?protocol=16&auto_subscribe=1`, { headers: { Authorization: `Bearer ${config.gstToken}` } });
  const peer = spawn(config.python, [new URL('./webrtcbin_peer.py', import.meta.url).pathname, String(GST_TONE)],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  const result = new Promise((resolve) => {
    createInterface({ input: peer.stdout }).on('line', (line) => {
      const message = JSON.parse(line);
      if (message.signal) ws.send(SignalRequest.fromJson(message.signal).toBinary());
      if (message.result) resolve(message.result);
    });
  });
  ws.on('message', (data) => {
    const response = SignalResponse.fromBinary(new Uint8Array(data));
    if (response.message.case === 'join') found.gstIdentity = response.message.value.participant.identity;
    peer.stdin.write(`${JSON.stringify({ signal: response.toJson() })}\n`);
  });
  return { result, stop: () => { peer.kill(); ws.close(); } };
}

async function main() {
  const server = await startServer({ host: '127.0.0.1', port: 0, apiKey: config.apiKey, apiSecret: config.apiSecret });
  const url = `ws://127.0.0.1:${server.port}`;

  const room = new Room();
  const heard = new Promise((resolve, reject) => {
    room.on(RoomEvent.TrackSubscribed, (track, _publication, participant) => {
      if (track.kind !== TrackKind.KIND_AUDIO) return;
      found.nodeHeardFrom = participant.identity;
      measure(track).then(resolve, reject);
    });
  });
  await Promise.race([room.connect(url, config.nodeToken, { autoSubscribe: true }), deadline(15000, 'rtc-node join')]);
  const source = new AudioSource(RATE, 1);
  const published = await room.localParticipant.publishTrack(LocalAudioTrack.createAudioTrack('tone', source),
    new TrackPublishOptions({ source: TrackSource.SOURCE_MICROPHONE }));
  found.nodeTrack = published.sid;
  let phase = 0;
  let sent = 0;
  const started = Date.now();
  let pumping = true;
  const pump = setInterval(async () => {
    while (pumping && sent * 10 < Date.now() - started + 40) {
      const data = new Int16Array(FRAME);
      for (let i = 0; i < FRAME; i += 1) {
        data[i] = Math.round(Math.sin(phase) * 0.3 * 32767);
        phase += (2 * Math.PI * NODE_TONE) / RATE;
      }
      sent += 1;
      await source.captureFrame(new AudioFrame(data, RATE, 1, FRAME));
    }
  }, 5);

  const gst = startGstPeer(url);
  try {
    const [nodeHeard, gstHeard] = await Promise.all([
      Promise.race([heard, deadline(30000, 'webrtcbin tone at rtc-node')]),
      Promise.race([gst.result, deadline(30000, 'rtc-node tone at webrtcbin')]),
    ]);
    Object.assign(found, { nodeHeard, gstHeard });
  } finally {
    pumping = false;
    clearInterval(pump);
    gst.stop();
    await room.disconnect();
    await server.close();
  }
  console.log(`RESULT ${JSON.stringify(found)}`);
}

main().then(async () => {
  await dispose();
  process.exit(0);
}, (error) => {
  console.error(error?.stack ?? String(error));
  console.log(`RESULT ${JSON.stringify({ error: String(error?.message ?? error), ...found })}`);
  process.exit(1);
});
