// A static file server on 127.0.0.1 and a free port for the built page, serving wasm
// with the MIME type streaming compilation needs, and noting every file the page asked for.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

// An empty page of the same origin: the page's storage can be reached from it while the
// game is not running (and so cannot write over what a test put there).
export const BLANK = '/.blank-for-tests';

export async function serve(root) {
  const base = fs.realpathSync(root);
  const served = []; // files handed out, relative to the root, in order
  const server = http.createServer((req, res) => {
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (rel === BLANK) {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end('<!doctype html><title>blank</title>');
      return;
    }
    if (rel.endsWith('/')) rel += 'index.html';
    // Only files under the root: a path that climbs out of it, or leads out through a
    // link, is not found.
    const file = path.join(base, path.normalize(rel));
    let real;
    try { real = fs.realpathSync(file); } catch { real = null; }
    if (!real || (real !== base && !real.startsWith(base + path.sep)) || !fs.statSync(real).isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    served.push(path.relative(base, real));
    res.writeHead(200, {
      'Content-Type': TYPES[path.extname(real)] ?? 'application/octet-stream',
      'Content-Length': fs.statSync(real).size,
      'Cache-Control': 'no-store',
    });
    fs.createReadStream(real).pipe(res);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    blankUrl: `http://127.0.0.1:${port}${BLANK}`,
    served,
    close: () => new Promise((r) => { server.closeAllConnections?.(); server.close(() => r()); }),
  };
}
