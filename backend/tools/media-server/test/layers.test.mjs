// Which simulcast layer a viewer gets: the size they show the video at or the quality they ask
// for, switched only at a keyframe of the new layer.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { AddTrackRequest, TrackSource, TrackType, VideoLayer, VideoQuality } from '@livekit/protocol';

import { Publication, Subscription, startsVp8Keyframe } from '../lib/forwarding.mjs';

const KEYFRAME = Buffer.from([0x90, 0x80, 0x81, 0x23, 0x00]); // start of partition 0, P bit clear
const DELTA = Buffer.from([0x90, 0x80, 0x81, 0x23, 0x01]);

function event() {
  return { subscribe: () => {} };
}

/** A screen share published in the full and the low layer, one viewer, the forwarded packets. */
function share() {
  const owner = { closed: false, room: { speakers: { packet: () => {} } } };
  const publication = new Publication(owner, new AddTrackRequest({
    cid: 'screen', type: TrackType.VIDEO, source: TrackSource.SCREEN_SHARE,
    layers: [
      new VideoLayer({ quality: VideoQuality.HIGH, width: 1280, height: 720 }),
      new VideoLayer({ quality: VideoQuality.LOW, width: 640, height: 360 }),
    ],
  }));
  const keyframeRequests = [];
  publication.transceiver = { receiver: { sendRtcpPLI: async (ssrc) => keyframeRequests.push(ssrc) } };
  const forwarded = [];
  const sender = {
    onReady: event(), onPictureLossIndication: event(),
    replaceRTP: () => {}, sendRtp: async (rtp) => forwarded.push(rtp.header.ssrc),
  };
  const sub = new Subscription(publication, { subscriptions: new Map() }, { sender });
  publication.subscriptions.add(sub);
  const packet = (ssrc, payload) => ({ header: { ssrc, extensions: [] }, payload, clone() { return { ...this, header: { ...this.header } }; } });
  const send = (rid, payload) => publication.onRtp(rid, packet(rid === 'f' ? 1 : 2, payload));
  return { publication, sub, send, forwarded, keyframeRequests };
}

const cases = [
  // name, track settings, the layer forwarded
  ['nothing asked: the best', null, 'f'],
  ['high quality', { quality: VideoQuality.HIGH, width: 0, height: 0 }, 'f'],
  ['low quality', { quality: VideoQuality.LOW, width: 0, height: 0 }, 'q'],
  ['medium: the next lower layer there is', { quality: VideoQuality.MEDIUM, width: 0, height: 0 }, 'q'],
  ['a small tile', { quality: VideoQuality.HIGH, width: 320, height: 180 }, 'q'],
  ['a box the low layer fills', { quality: VideoQuality.HIGH, width: 640, height: 360 }, 'q'],
  ['a box larger than the low layer', { quality: VideoQuality.LOW, width: 800, height: 450 }, 'f'],
  ['larger than any layer', { quality: VideoQuality.LOW, width: 3840, height: 2160 }, 'f'],
];

for (const [name, wanted, layer] of cases) {
  test(`layer for ${name}`, () => {
    const { sub, send, forwarded } = share();
    send('f', KEYFRAME);
    send('q', KEYFRAME);
    if (wanted) sub.want(wanted);
    send('f', KEYFRAME);
    send('q', KEYFRAME);
    assert.equal(sub.layer, layer);
    assert.deepEqual(forwarded.slice(-1), [layer === 'f' ? 1 : 2]);
  });
}

test('a viewer moves to another layer only at its keyframe, and asks for one', () => {
  const { sub, send, forwarded, keyframeRequests } = share();
  send('f', KEYFRAME);
  send('q', DELTA);
  assert.equal(sub.layer, 'f');
  sub.want({ quality: VideoQuality.LOW, width: 0, height: 0 });
  assert.ok(keyframeRequests.includes(2), 'no keyframe asked of the low layer');
  send('q', DELTA); // not decodable without what came before: the full layer goes on
  send('f', DELTA);
  assert.deepEqual(forwarded, [1, 1]);
  send('q', KEYFRAME);
  send('f', DELTA);
  assert.deepEqual(forwarded, [1, 1, 2]);
  assert.equal(sub.layer, 'q');
});

test('a stream without layers goes to every viewer whatever they ask', () => {
  const { publication, sub, forwarded } = share();
  sub.want({ quality: VideoQuality.LOW, width: 0, height: 0 });
  publication.onRtp('', { header: { ssrc: 7, extensions: [] }, payload: DELTA, clone() { return { ...this }; } });
  assert.deepEqual(forwarded, [7]);
});

test('VP8 keyframe starts', () => {
  assert.equal(startsVp8Keyframe(KEYFRAME), true);
  assert.equal(startsVp8Keyframe(DELTA), false);
  assert.equal(startsVp8Keyframe(Buffer.from([0x10, 0x00])), true); // no extensions
  assert.equal(startsVp8Keyframe(Buffer.from([0x00, 0x00])), false); // not the start of a frame
  assert.equal(startsVp8Keyframe(Buffer.from([0x90, 0x80, 0x05, 0x00])), true); // 7-bit picture id
});
