#!/usr/bin/env node
// The browser build's figures, each against its goal:
//   wasm frame / native frame   the same headless autoplay run under node and natively (goal <= 2)
//   page transfer size          everything the page loads, uncompressed (goal < 8 MB) and gzipped
//   load to first frame         headless chromium, navigation start to the menu's first frame (< 3 s)
// Runs alternate and the medians count (the machine is shared). Needs scripts/web and the release
// build: node bench/web/bench_web.js [--runs N] [--levels N]
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const ROOT = path.resolve(__dirname, '../..');
const {serve, launch, phonePage, started, SITE} = require(path.join(ROOT, 'tests/web/browser.js'));
const NATIVE = process.env.BRAVADA_NATIVE || path.join(ROOT, 'build/release/bravada');
const NODE_BUILD = path.join(ROOT, 'build/web-build/node/bravada-node.js');

const argv = process.argv.slice(2);
const opt = (name, dflt) => (argv.includes(name) ? Number(argv[argv.indexOf(name) + 1]) : dflt);
const RUNS = opt('--runs', 5), LEVELS = opt('--levels', 5);
const median = xs => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function timed(command, args, extra) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bravada-bench-'));
  const t0 = process.hrtime.bigint();
  const out = execFileSync(command, [...args, '--headless', '--seed', '1', '--data-dir', dir,
                                     '--content', path.join(ROOT, 'content'), ...extra],
                           {encoding: 'latin1', stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 64 << 20});
  const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
  fs.rmSync(dir, {recursive: true, force: true});
  return {seconds, out};
}

function frameRatio() {
  const webCmd = [process.execPath, ['--no-experimental-fetch', NODE_BUILD]];
  const nativeCmd = [NATIVE, []];
  const play = ['--autoplay', '--levels', String(LEVELS)];
  const start = ['--frames', '1'];
  const r = {web: [], native: [], webStart: [], nativeStart: []};
  for (let i = 0; i < RUNS; ++i) {
    // Start-up (loading the wasm, the first scene) is measured apart and taken off.
    r.webStart.push(timed(webCmd[0], webCmd[1], start).seconds);
    r.nativeStart.push(timed(nativeCmd[0], nativeCmd[1], start).seconds);
    const w = timed(webCmd[0], webCmd[1], play), n = timed(nativeCmd[0], nativeCmd[1], play);
    if (w.out !== n.out) throw new Error('the node run printed something else than the native one');
    r.web.push(w.seconds);
    r.native.push(n.seconds);
  }
  // The same frames on both sides: the ratio of the play times is the ratio of a frame's.
  const web = median(r.web) - median(r.webStart), native = median(r.native) - median(r.nativeStart);
  return {web, native, ratio: web / native, webStart: median(r.webStart), nativeStart: median(r.nativeStart)};
}

async function page() {
  const loaded = new Map();
  const server = await serve(SITE, 0, '127.0.0.1', {onRequest: (name, size) => loaded.set(name, size)});
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launch();
  const firsts = [];
  try {
    for (let i = 0; i < Math.max(3, Math.min(RUNS, 5)); ++i) {
      const context = await browser.createBrowserContext();  // a first visit each time: nothing cached
      const p = await phonePage(context);
      await p.goto(base);
      const s = await started(p);
      if (s.failure) throw new Error(s.failure);
      firsts.push(s.firstFrameAt / 1000);
      await context.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
  let raw = 0, gz = 0;
  for (const name of loaded.keys()) {
    const bytes = fs.readFileSync(path.join(SITE, name === '/' ? 'index.html' : name));
    raw += bytes.length;
    gz += zlib.gzipSync(bytes, {level: 9}).length;
  }
  return {firstFrame: median(firsts), raw, gz, files: [...loaded.keys()].sort()};
}

(async () => {
  const f = frameRatio();
  console.log(`wasm frame / native frame over ${LEVELS} autoplay levels: ${f.ratio.toFixed(2)} (goal <= 2.00) ` +
              `${f.ratio <= 2 ? 'MET' : 'MISSED'}; play ${f.web.toFixed(2)} s against ${f.native.toFixed(2)} s, ` +
              `start-up ${f.webStart.toFixed(2)} s against ${f.nativeStart.toFixed(2)} s`);
  const p = await page();
  const mb = n => (n / 1e6).toFixed(2) + ' MB';
  console.log(`page transfer ${mb(p.raw)} uncompressed (goal < 8 MB) ${p.raw < 8e6 ? 'MET' : 'MISSED'}, ` +
              `${mb(p.gz)} gzipped; files: ${p.files.join(' ')}`);
  console.log(`load to first frame ${p.firstFrame.toFixed(2)} s (goal < 3 s) ${p.firstFrame < 3 ? 'MET' : 'MISSED'}`);
})().catch(e => {
  console.error(e);
  process.exit(1);
});
