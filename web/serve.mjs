// Serves the game's web site: node web/serve.mjs [DIR] [--port N] [--host ADDRESS]
// DIR defaults to build-web/site; the page is http://HOST:PORT/ (127.0.0.1:8080 unless told otherwise).
//
// Only the files of DIR itself are served. A file with a precompressed copy beside it (NAME.br,
// NAME.gz) is sent as that copy when the browser accepts the encoding. Names that carry a content
// hash (darts.0123456789.wasm) never change, so browsers may keep them for a year; the page, the
// service worker and anything else unhashed are checked on every load (an ETag keeps that cheap).
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { createHash } from 'node:crypto';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.ico': 'image/x-icon',
};
const hashed = /\.[0-9a-f]{10}\.[a-z0-9]+$/;

// The encodings the request accepts, best first among those we keep copies of.
function acceptedEncodings(header = '') {
  const accepted = new Set();
  for (const part of header.split(',')) {
    const [name, ...params] = part.trim().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (q && Number(q.slice(2)) === 0) continue;
    accepted.add(name.trim().toLowerCase());
  }
  return [['br', '.br'], ['gzip', '.gz']].filter(([name]) => accepted.has(name) || accepted.has('*'));
}

async function readIfThere(file) {
  try {
    return await readFile(file);
  } catch {
    return null;
  }
}

export function serve(dir, { host = '127.0.0.1', port = 0 } = {}) {
  const server = createServer(async (request, response) => {
    let name = path.basename(decodeURIComponent(new URL(request.url, 'http://localhost').pathname));
    if (name === '' || name === '/') name = 'index.html';
    const file = path.join(dir, name);
    try {
      if (name.endsWith('.gz') || name.endsWith('.br') || !(await stat(file)).isFile()) throw new Error('not served');
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    let body = null;
    let encoding = null;
    for (const [coding, suffix] of acceptedEncodings(request.headers['accept-encoding'])) {
      body = await readIfThere(file + suffix);
      if (body) {
        encoding = coding;
        break;
      }
    }
    body ??= await readFile(file);
    const headers = {
      'Content-Type': types[path.extname(name)] ?? 'application/octet-stream',
      'Content-Length': body.length,
      'Vary': 'Accept-Encoding',
      'Cache-Control': hashed.test(name) ? 'public, max-age=31536000, immutable' : 'no-cache',
      'ETag': `"${createHash('sha1').update(body).digest('hex').slice(0, 16)}${encoding ? '-' + encoding : ''}"`,
    };
    if (encoding) headers['Content-Encoding'] = encoding;
    if (request.headers['if-none-match'] === headers.ETag) {
      response.writeHead(304, { 'ETag': headers.ETag, 'Cache-Control': headers['Cache-Control'], 'Vary': 'Accept-Encoding' });
      response.end();
      return;
    }
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : body);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const at = args.indexOf(name);
    return at >= 0 ? args.splice(at, 2)[1] : fallback;
  };
  const port = Number(option('--port', '8080'));
  const host = option('--host', '127.0.0.1');
  const dir = args[0] ?? path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build-web', 'site');
  const server = await serve(dir, { host, port });
  console.log(`The darts game: http://${host}:${server.address().port}/ (Ctrl-C stops)`);
}
