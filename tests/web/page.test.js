// The page in headless chromium on a touch phone: it starts on the menu, a tap starts the run, the
// finger steers, a level played to its end is kept across a reload, bad parameters and damaged
// content show their error, the service worker serves the page with the server gone, and served
// over HTTPS (scripts/web --tls) the page is a secure origin with its certificate to trust.
'use strict';
const assert = require('node:assert');
const {execFileSync} = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {test, before, after} = require('node:test');
const {ROOT, SITE, SHOTS, PHONE, serve, launch, phonePage, started, view, until} = require('./browser.js');

let browser, server, base;
before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, 'bravada.wasm')), `no page built in ${SITE} (run scripts/web)`);
  fs.mkdirSync(SHOTS, {recursive: true});
  server = await serve(SITE, 0, '127.0.0.1');
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// Where the leader stands once the crowd has followed the finger.
async function settledX(page) {
  let last = null, same = 0;
  const end = Date.now() + 20000;
  while (Date.now() < end) {
    const x = (await view(page)).leaderX;
    same = last !== null && Math.abs(x - last) < 0.005 ? same + 1 : 0;
    if (same >= 3) return x;
    last = x;
    await new Promise(r => setTimeout(r, 250));
  }
  return last;
}

test('a tap starts the run and a drag steers the leader left, then right by the drag', async () => {
  const context = await browser.createBrowserContext();
  const page = await phonePage(context);
  await page.goto(base + '?test');
  const s = await started(page);
  assert.strictEqual(s.failure, null, s.failure);
  // The canvas fills the portrait screen at the capped pixel ratio.
  const c = await page.evaluate(() => window.bravadaTest.canvas());
  assert.deepStrictEqual([c.w, c.h, c.rect.width, c.rect.height], [PHONE.width * 2, PHONE.height * 2, PHONE.width, PHONE.height]);
  await until(page, v => v.menu && v.leader, 30000, 'the menu');
  await page.screenshot({path: path.join(SHOTS, 'menu.png')});

  await page.touchscreen.tap(PHONE.width / 2, PHONE.height * 0.6);
  await until(page, v => v.running && !v.menu, 20000, 'the run to start');
  const touch = await page.createCDPSession();
  const point = (x, y) => ({touchPoints: [{x, y, id: 1, radiusX: 4, radiusY: 4, force: 1}]});
  const y = PHONE.height * 0.7, x0 = PHONE.width / 2, step = 70;
  const start = await settledX(page);
  await touch.send('Input.dispatchTouchEvent', {type: 'touchStart', ...point(x0, y)});
  for (let i = 1; i <= 7; ++i) {
    await touch.send('Input.dispatchTouchEvent', {type: 'touchMove', ...point(x0 - (step * i) / 7, y)});
    await new Promise(r => setTimeout(r, 60));
  }
  const left = await settledX(page);
  for (let i = 1; i <= 14; ++i) {
    await touch.send('Input.dispatchTouchEvent', {type: 'touchMove', ...point(x0 - step + (2 * step * i) / 14, y)});
    await new Promise(r => setTimeout(r, 60));
  }
  const right = await settledX(page);
  // A second finger is not the finger: it moves nothing.
  await touch.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [
    {x: x0 + step, y, id: 1}, {x: 20, y: y - 100, id: 2}]});
  await touch.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: [
    {x: x0 + step, y, id: 1}, {x: PHONE.width - 20, y: y - 100, id: 2}]});
  const second = await settledX(page);
  const v = await view(page);
  await page.screenshot({path: path.join(SHOTS, 'run.png')});
  await touch.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});

  assert.ok(v.running && !v.menu, 'the run, not the menu, is on screen');
  assert.ok(left < start - 0.2, `the leader moved left (${start} -> ${left})`);
  assert.ok(right > left + 0.4, `then right (${left} -> ${right})`);
  // Twice the drag to the right as to the left: twice the way, within what the crowd's easing leaves.
  const ratio = (right - left) / (start - left);
  assert.ok(ratio > 1.5 && ratio < 2.5, `the way follows the drag's distance (ratio ${ratio.toFixed(2)})`);
  assert.ok(Math.abs(second - right) < 0.05, `a second finger steers nothing (${right} -> ${second})`);
  await context.close();
});

test('a level played to its end is kept across a reload', async () => {
  const context = await browser.createBrowserContext();
  const page = await phonePage(context, {...PHONE, deviceScaleFactor: 1});
  await page.goto(base + '?test&autoplay&levels=1&seed=3');
  assert.strictEqual((await started(page)).failure, null);
  await page.waitForFunction('window.bravadaDone || window.bravadaFailure', {timeout: 300000});
  const played = await view(page);
  const lines = await page.evaluate(() => (window.bravadaOutput || []).filter(l => l.startsWith('level ')));
  assert.strictEqual(lines.length, 1, lines.join('\n'));
  assert.match(lines[0], /^level 1 (win|lose) crowd=\d+ coins=\d+/);
  assert.ok(played.coins > 0, `coins were earned (${JSON.stringify(played)})`);
  // The data reaches IndexedDB before the page goes.
  await page.waitForFunction('window.bravadaKept > 0', {timeout: 10000});

  await page.goto(base + '?test');
  assert.strictEqual((await started(page)).failure, null);
  const back = await until(page, v => v.menu, 30000, 'the menu after the reload');
  assert.strictEqual(back.level, played.level, 'the level reached is kept');
  assert.strictEqual(back.coins, played.coins, 'the coins are kept');
  if (/^level 1 win/.test(lines[0])) assert.strictEqual(back.level, 1);
  await context.close();
});

test('bad parameters and damaged content show their error on the page', async () => {
  const cases = [
    ['?seed=12ab', /--seed needs a whole number/],
    ['?levels=3', /--levels needs --autoplay/],
    ['?platform=ios', /--platform is desktop or android/],
    ['?adventure=maybe', /\?adventure is on or off/],
    ['?data-dir=/x', /unknown parameter \?data-dir/],
  ];
  const context = await browser.createBrowserContext();
  const page = await phonePage(context);
  for (const [query, expected] of cases) {
    await page.goto(base + query);
    const s = await started(page);
    assert.ok(s.failure, `${query} is refused`);
    assert.match(s.failure, expected);
    assert.ok(await page.$eval('#message', e => getComputedStyle(e).display !== 'none'), 'the message shows');
  }
  await context.close();

  // The loader scene spoiled inside the content package: its error names it, and nothing runs.
  const js = fs.readFileSync(path.join(SITE, 'bravada.js'), 'utf8');
  const entry = /"filename":"\/content\/Scenes\/Loader\.json","start":(\d+)/.exec(js);
  assert.ok(entry, 'the package lists the loader scene');
  const spoiled = Buffer.from(fs.readFileSync(path.join(SITE, 'bravada.data')));
  spoiled.write('[[[[ not json', Number(entry[1]));
  const bad = await serve(SITE, 0, '127.0.0.1', {override: name => (name === '/bravada.data' ? spoiled : null)});
  const other = await browser.createBrowserContext();
  const page2 = await phonePage(other);
  await page2.goto(`http://127.0.0.1:${bad.address().port}/?test`);
  const s = await started(page2);
  await page2.screenshot({path: path.join(SHOTS, 'content-error.png')});
  bad.close();
  await other.close();
  assert.ok(s.failure, 'the damaged content is reported');
  assert.match(s.failure, /could not be loaded/);
  assert.match(s.failure, /Loader/);
});

test('the service worker serves the page a second time without the server', async () => {
  const own = await serve(SITE, 0, '127.0.0.1');
  const url = `http://127.0.0.1:${own.address().port}/?test`;
  const context = await browser.createBrowserContext();
  const page = await phonePage(context);
  await page.goto(url);
  assert.strictEqual((await started(page)).failure, null);
  await page.waitForFunction(async () => {
    const r = await navigator.serviceWorker.ready;
    return !!r.active && !!navigator.serviceWorker.controller;
  }, {timeout: 30000, polling: 250}).catch(async () => {
    await page.reload();  // the first visit is not controlled until the worker has claimed it
    await page.waitForFunction(() => !!navigator.serviceWorker.controller, {timeout: 30000});
  });
  await new Promise(resolve => own.close(resolve));
  own.closeAllConnections && own.closeAllConnections();
  await page.reload();
  const s = await started(page);
  assert.strictEqual(s.failure, null, 'the page starts from the cache');
  await until(page, v => v.menu, 30000, 'the menu, offline');
  await page.screenshot({path: path.join(SHOTS, 'offline.png')});
  await context.close();
});

// What a phone sees once it trusts the certificate scripts/web-cert made (chromium is told to trust
// that key only): the page over HTTPS in a secure context, its worker in control, and the
// certificate itself to download. A browser that does not trust it refuses the page.
test('over HTTPS with the certificate made for it the page installs its worker', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bravada-tls-'));
  execFileSync(path.join(ROOT, 'scripts/web-cert'), ['127.0.0.1', dir], {stdio: 'ignore'});
  const tls = {key: fs.readFileSync(path.join(dir, 'key.pem')), cert: fs.readFileSync(path.join(dir, 'cert.pem'))};
  assert.strictEqual(fs.statSync(path.join(dir, 'key.pem')).mode & 0o077, 0, 'the key is for this user only');
  const own = await serve(SITE, 0, '127.0.0.1', {tls});
  const url = `https://127.0.0.1:${own.address().port}/`;
  const spki = crypto.createHash('sha256')
                   .update(new crypto.X509Certificate(tls.cert).publicKey.export({type: 'spki', format: 'der'}))
                   .digest('base64');
  const trusting = await launch([`--ignore-certificate-errors-spki-list=${spki}`]);
  try {
    const untrusted = await browser.createBrowserContext();
    const refused = await (await untrusted.newPage()).goto(url).then(() => null, e => e.message);
    await untrusted.close();
    assert.match(String(refused), /ERR_CERT/, 'a browser that does not trust the certificate refuses');

    const page = await phonePage(await trusting.createBrowserContext());
    await page.goto(url + '?test');
    assert.strictEqual((await started(page)).failure, null);
    assert.strictEqual(await page.evaluate(() => window.isSecureContext), true);
    await page.waitForFunction(() => !!navigator.serviceWorker.controller, {timeout: 30000}).catch(async () => {
      await page.reload();
      await page.waitForFunction(() => !!navigator.serviceWorker.controller, {timeout: 30000});
    });
    const served = await page.evaluate(async () => (await fetch('/bravada-page.crt')).text());
    assert.strictEqual(served, tls.cert.toString());
  } finally {
    await trusting.close();
    await new Promise(resolve => own.close(resolve));
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
