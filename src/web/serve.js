#!/usr/bin/env node
// Serves the built page (build/web): `node serve.js DIR [PORT] [HOST] [--tls KEY CERT]`, over HTTP on
// 127.0.0.1:8080 by default, over HTTPS with --tls (and then the certificate itself at
// /bravada-page.crt, for a phone to trust it). Only files inside DIR, only GET and HEAD. Also used
// by the page's tests (require it).
'use strict';
const fs = require('fs');
const http = require('http');
const https = require('https');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
  '.json': 'application/json', '.ttf': 'font/ttf', '.crt': 'application/x-x509-ca-cert',
};
const CERT_PATH = '/bravada-page.crt';

// options.tls: {key, cert} (PEM text) serves HTTPS, and the certificate at CERT_PATH.
function serve(dir, port, host, options = {}) {
  const root = fs.realpathSync(dir);
  const handler = (req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, {Allow: 'GET, HEAD'});
      res.end();
      return;
    }
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://page').pathname);
    } catch (e) {
      res.writeHead(400);
      res.end();
      return;
    }
    if (options.tls && name === CERT_PATH) {
      res.writeHead(200, {'Content-Type': TYPES['.crt'], 'Content-Disposition': 'attachment; filename="bravada-page.crt"'});
      res.end(req.method === 'HEAD' ? undefined : options.tls.cert);
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    // Nothing outside the folder, whatever the address says.
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403);
      res.end();
      return;
    }
    const override = options.override && options.override(name);
    if (override !== undefined && override !== null) {
      res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                          'Cache-Control': 'no-cache'});
      res.end(req.method === 'HEAD' ? undefined : override);
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, {'Content-Type': 'text/plain'});
        res.end('not found\n');
        return;
      }
      if (options.onRequest) options.onRequest(name, st.size);
      res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                          'Content-Length': st.size, 'Cache-Control': 'no-cache'});
      if (req.method === 'HEAD') res.end();
      else fs.createReadStream(file).pipe(res);
    });
  };
  const server = options.tls ? https.createServer({key: options.tls.key, cert: options.tls.cert}, handler)
                             : http.createServer(handler);
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = {serve, CERT_PATH};

if (require.main === module) {
  const args = process.argv.slice(2);
  let tls = null;
  const at = args.indexOf('--tls');
  if (at >= 0) {
    const [keyFile, certFile] = args.splice(at, 3).slice(1);
    if (!keyFile || !certFile) {
      console.error('usage: serve.js DIR [PORT] [HOST] [--tls KEY CERT]');
      process.exit(2);
    }
    tls = {key: fs.readFileSync(keyFile), cert: fs.readFileSync(certFile)};
  }
  const [dir, port = '8080', host = '127.0.0.1'] = args;
  if (!dir || !/^\d+$/.test(port) || Number(port) < 1 || Number(port) > 65535) {
    console.error('usage: serve.js DIR [PORT] [HOST] [--tls KEY CERT]');
    process.exit(2);
  }
  serve(dir, Number(port), host, {tls}).then(s => {
    const a = s.address();
    const where = `${tls ? 'https' : 'http'}://${a.family === 'IPv6' ? '[' + a.address + ']' : a.address}:${a.port}/`;
    console.log(`serving ${dir} on ${where}`);
    const loopback = /^(127\.|::1$|localhost$)/.test(host);
    if (!tls && !loopback) {
      console.log('Over plain HTTP a phone plays the page but neither installs it nor keeps it for ' +
                  'offline play: browsers allow that only over HTTPS or on localhost. Serve with --tls.');
    }
    if (tls) console.log(`the certificate (for the phone to trust): ${where.replace(/\/$/, '')}${CERT_PATH}`);
  }, e => {
    console.error(`serve.js: ${e.message}`);
    process.exit(1);
  });
}
