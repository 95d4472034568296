// Shared by the page's tests: the built page served from a local port, and headless chromium
// (Debian's, software WebGL through SwiftShader) on a touch phone's portrait screen.
'use strict';
const path = require('path');
const puppeteer = require('puppeteer-core');
const {serve} = require('../../src/web/serve.js');

const ROOT = path.resolve(__dirname, '../..');
const SITE = process.env.BRAVADA_WEB_SITE || path.join(ROOT, 'build/web');
const SHOTS = process.env.BRAVADA_WEB_SHOTS || path.join(ROOT, 'build/web-test');
const PHONE = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};

async function launch(extraArgs = []) {
  return puppeteer.launch({
    executablePath: process.env.BRAVADA_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
           '--autoplay-policy=no-user-gesture-required', ...extraArgs],
  });
}

async function phonePage(context, viewport = PHONE) {
  const page = await context.newPage();
  await page.emulate({viewport, userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile Safari/537.36'});
  page.bravadaLog = [];
  page.on('console', m => page.bravadaLog.push(m.text()));
  page.on('pageerror', e => page.bravadaLog.push('pageerror: ' + e.message));
  return page;
}

// Waits for the first drawn frame or a failure shown on the page; returns which.
async function started(page, timeout = 60000) {
  await page.waitForFunction('window.bravadaFirstFrameAt || window.bravadaFailure', {timeout});
  return page.evaluate(() => ({firstFrameAt: window.bravadaFirstFrameAt || null, failure: window.bravadaFailure || null}));
}

async function view(page) {
  return page.evaluate(() => window.bravadaTest.view());
}

async function until(page, test, timeout, what) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await view(page);
    if (test(v)) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; last view ${JSON.stringify(v)}`);
    await new Promise(r => setTimeout(r, 200));
  }
}

module.exports = {ROOT, SITE, SHOTS, PHONE, serve, launch, phonePage, started, view, until};
