// Speaker detection over windows of packets, with and without the audio level extension.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { SpeakerMeter, audioLevelOf, levelFromDbov } from '../lib/speakers.mjs';

const LEVEL_EXT = 1;

function packet({ dbov = null, bytes = 80 } = {}) {
  const extensions = dbov === null ? [] : [{ id: LEVEL_EXT, payload: Buffer.from([0x80 | dbov]) }]; // V bit set
  return { header: { extensions }, payload: Buffer.alloc(bytes) };
}

function meterWithLog() {
  const log = [];
  const meter = new SpeakerMeter((changes) => log.push(changes.map((c) => [c.publication.name, c.active])));
  return { meter, log };
}

/** One window: `count` packets of the given kind for the publication, then the tick. */
function window(meter, publication, count, kind, extension = LEVEL_EXT) {
  for (let i = 0; i < count; i += 1) meter.packet(publication, packet(kind), extension);
  meter.tick([publication]);
}

const cases = [
  // name, packets in a window, packet, extension id, speaking?
  ['loud with level', 15, { dbov: 10 }, LEVEL_EXT, true],
  ['quiet with level', 15, { dbov: 90 }, LEVEL_EXT, false],
  ['too few loud packets', 3, { dbov: 10 }, LEVEL_EXT, false],
  ['at the loudness threshold', 15, { dbov: 50 }, LEVEL_EXT, true],
  ['just below the threshold', 15, { dbov: 51 }, LEVEL_EXT, false],
  // Without the extension, frame sizes decide: a tone takes tens of bytes, silence a few.
  ['no extension, full frames', 15, { bytes: 80 }, null, true],
  ['no extension, silent frames', 15, { bytes: 3 }, null, false],
  ['extension negotiated but missing in packets', 15, { bytes: 80 }, LEVEL_EXT, true],
];

for (const [name, count, kind, extension, speaking] of cases) {
  test(`speaking: ${name}`, () => {
    const { meter, log } = meterWithLog();
    const publication = { name: 'mic', kind: 'audio', muted: false };
    window(meter, publication, count, kind, extension);
    assert.deepEqual(log, speaking ? [[['mic', true]]] : []);
  });
}

test('only changes are reported: start, steady, stop', () => {
  const { meter, log } = meterWithLog();
  const publication = { name: 'mic', kind: 'audio', muted: false };
  window(meter, publication, 15, { dbov: 5 });
  window(meter, publication, 15, { dbov: 5 });
  window(meter, publication, 0, { dbov: 5 }); // DTX or nothing sent
  window(meter, publication, 0, { dbov: 5 });
  assert.deepEqual(log, [[['mic', true]], [['mic', false]]]);
});

test('a muted track never speaks, and forgetting an active one reports it stopped', () => {
  const { meter, log } = meterWithLog();
  const muted = { name: 'muted', kind: 'audio', muted: true };
  window(meter, muted, 15, { dbov: 5 });
  assert.deepEqual(log, []);
  const publication = { name: 'mic', kind: 'audio', muted: false };
  window(meter, publication, 15, { dbov: 5 });
  meter.forget(publication);
  meter.forget(publication);
  assert.deepEqual(log, [[['mic', true]], [['mic', false]]]);
});

test('levels: the extension is read without its voice bit, dBov maps to 0..1', () => {
  assert.equal(audioLevelOf(packet({ dbov: 33 }), LEVEL_EXT), 33);
  assert.equal(audioLevelOf(packet({ dbov: 33 }), 7), null);
  assert.equal(audioLevelOf(packet(), LEVEL_EXT), null);
  assert.equal(levelFromDbov(0), 1);
  assert.ok(Math.abs(levelFromDbov(20) - 0.1) < 1e-9);
  assert.ok(levelFromDbov(127) < 1e-6);
});
