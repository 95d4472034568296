// The browser build run headless under node plays exactly as the native game: the same level lines
// and the same save file, byte for byte (but for the clock time the save records).
'use strict';
const assert = require('node:assert');
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {test} = require('node:test');

const ROOT = path.resolve(__dirname, '../..');
const NATIVE = process.env.BRAVADA_NATIVE || path.join(ROOT, 'build/release/bravada');
const SAVE_TOOL = process.env.BRAVADA_SAVE_TOOL || path.join(ROOT, 'build/release/src/tools/bravada-save');
const NODE_BUILD = process.env.BRAVADA_NODE_BUILD || path.join(ROOT, 'build/web-build/node/bravada-node.js');

function run(command, args, dataDir) {
  fs.rmSync(dataDir, {recursive: true, force: true});
  return execFileSync(command, [...args, '--headless', '--autoplay', '--levels', '3', '--seed', '1',
                                '--data-dir', dataDir, '--content', path.join(ROOT, 'content')],
                      {encoding: 'latin1', stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 64 << 20});
}

// The save with the moment it was written blanked: its ticks, as bravada-save reads them, found
// once in the file as the .NET binary format stores a DateTime (ticks, with the kind in the top bits).
function withoutClock(file) {
  const bytes = Buffer.from(fs.readFileSync(file));
  // Read from the text: the ticks do not fit a JavaScript number.
  const dump = execFileSync(SAVE_TOOL, ['dump', file], {encoding: 'utf8'});
  const stamps = [...dump.matchAll(/"ticks": *(\d+)/g)].map(m => BigInt(m[1]));
  assert.ok(stamps.length > 0, 'the save records when it was written');
  for (const ticks of stamps) {
    let found = 0;
    for (const kind of [0n, 1n, 2n]) {
      const b = Buffer.alloc(8);
      b.writeBigUInt64LE(ticks | (kind << 62n));
      for (let at = bytes.indexOf(b); at >= 0; at = bytes.indexOf(b, at + 1)) {
        bytes.fill(0, at, at + 8);
        ++found;
      }
    }
    assert.strictEqual(found, 1, `the time ${ticks} is stored once`);
  }
  return bytes;
}

test('node plays three levels of seed 1 as the native game does, and saves the same bytes', () => {
  for (const f of [NATIVE, SAVE_TOOL, NODE_BUILD]) assert.ok(fs.existsSync(f), `${f} is built`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bravada-node-'));
  try {
    const native = run(NATIVE, [], path.join(dir, 'native'));
    const web = run(process.execPath, ['--no-experimental-fetch', NODE_BUILD], path.join(dir, 'node'));
    const levels = s => s.split('\n').filter(l => l.startsWith('level '));
    assert.strictEqual(levels(native).length, 3, native);
    assert.deepStrictEqual(levels(web), levels(native));
    assert.strictEqual(web, native, 'everything printed is the same');
    const a = withoutClock(path.join(dir, 'native', 'data001.dat'));
    const b = withoutClock(path.join(dir, 'node', 'data001.dat'));
    assert.ok(a.equals(b), 'the save files are the same bytes');
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
