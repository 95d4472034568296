#!/usr/bin/env node
// Serves the built page (build/web) over HTTP: `node serve.js DIR [PORT] [HOST]`, 127.0.0.1:8080 by
// default. Only files inside DIR, only GET and HEAD. Also used by the page's tests (require it).
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
  '.json': 'application/json', '.ttf': 'font/ttf',
};

function serve(dir, port, host, options = {}) {
  const root = fs.realpathSync(dir);
  const server = http.createServer((req, res) => {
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
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = {serve};

if (require.main === module) {
  const [dir, port = '8080', host = '127.0.0.1'] = process.argv.slice(2);
  if (!dir || !/^\d+$/.test(port) || Number(port) < 1 || Number(port) > 65535) {
    console.error('usage: serve.js DIR [PORT] [HOST]');
    process.exit(2);
  }
  serve(dir, Number(port), host).then(s => {
    const a = s.address();
    console.log(`serving ${dir} on http://${a.family === 'IPv6' ? '[' + a.address + ']' : a.address}:${a.port}/`);
  }, e => {
    console.error(`serve.js: ${e.message}`);
    process.exit(1);
  });
}
