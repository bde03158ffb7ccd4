// Serves the game's web site: node web/serve.mjs [DIR] [--port N] [--host ADDRESS]
// DIR defaults to build-web/site; the page is http://HOST:PORT/ (127.0.0.1:8080 unless told otherwise).
//
// Only regular files inside DIR are served: no dot-files, nothing reached through a link that
// leads out of DIR, never a precompressed copy by its own name. A file with a precompressed copy
// beside it (NAME.br, NAME.gz) is sent as that copy when the browser accepts the encoding. Names
// that carry a content hash (darts.0123456789.wasm) never change, so browsers may keep them for a
// year; the page, the service worker and anything else unhashed are checked on every load (an
// ETag keeps that cheap).
//
// The server is open to whatever the network sends (with --host 0.0.0.0, the whole network): a
// request it cannot make sense of gets 400 and the server carries on; methods other than GET and
// HEAD get 405; one byte range (Range: bytes=A-B) is answered with 206, any other range with 416.
// Connections are capped in all and per address, and one that has not sent its headers within
// the header timeout is closed, so slow clients cannot lock others out.
import { createServer } from 'node:http';
import { readFile, realpath, stat } from 'node:fs/promises';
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

class HttpError extends Error {
  constructor(status, message, headers = {}) {
    super(message);
    this.status = status;
    this.headers = headers;
  }
}

// The path of the request as names inside the site, or an HttpError. The target must be a plain
// path ("/", "/index.html", "/a/b.js", with an optional query); a percent-escape must be whole and
// decode to UTF-8; no name may be empty, start with a dot or hold a slash, backslash or control.
export function siteNames(target) {
  if (typeof target !== 'string' || !target.startsWith('/') || target.length > 2048)
    throw new HttpError(400, 'bad request target');
  const pathname = target.split(/[?#]/, 1)[0];
  if (pathname === '/') return ['index.html'];
  const names = pathname.slice(1).split('/');
  return names.map((raw) => {
    let name;
    try {
      name = decodeURIComponent(raw);
    } catch {
      throw new HttpError(400, 'bad percent-escape in the path');
    }
    // eslint-disable-next-line no-control-regex
    if (name === '' || /[\u0000-\u001f\u007f-\u009f/\\]/.test(name)) throw new HttpError(400, 'bad name in the path');
    if (name.startsWith('.')) throw new HttpError(404, 'not found');
    return name;
  });
}

// The file a request names: a regular file whose real place is inside the site's real folder.
async function siteFile(root, names) {
  const wanted = path.join(root, ...names);
  if (/\.(gz|br)$/.test(wanted)) throw new HttpError(404, 'not found');
  let real;
  try {
    real = await realpath(wanted);
  } catch {
    throw new HttpError(404, 'not found');
  }
  if (!real.startsWith(root + path.sep)) throw new HttpError(404, 'not found');
  const info = await stat(real).catch(() => null);
  if (!info || !info.isFile()) throw new HttpError(404, 'not found');
  return real;
}

// One range of `size` bytes from a Range header, null for none; an HttpError 416 for a range that
// cannot be served (several ranges, other units, past the end).
export function byteRange(header, size) {
  if (header === undefined) return null;
  const unsatisfiable = new HttpError(416, 'range not satisfiable', { 'Content-Range': `bytes */${size}` });
  const match = /^bytes=(\d*)-(\d*)$/.exec(header.trim());
  if (!match || (match[1] === '' && match[2] === '')) throw unsatisfiable;
  let start, end;
  if (match[1] === '') {
    // The last N bytes.
    const last = Number(match[2]);
    if (last === 0) throw unsatisfiable;
    start = Math.max(0, size - last);
    end = size - 1;
  } else {
    start = Number(match[1]);
    end = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1);
    if (match[2] !== '' && Number(match[2]) < start) throw unsatisfiable;
  }
  if (start >= size || !Number.isSafeInteger(start)) throw unsatisfiable;
  return { start, end };
}

function plain(response, status, text, headers = {}) {
  if (response.headersSent) {
    response.destroy();
    return;
  }
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': Buffer.byteLength(text) + 1,
    'X-Content-Type-Options': 'nosniff', ...headers });
  response.end(`${text}\n`);
}

async function answer(root, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD')
    throw new HttpError(405, 'only GET and HEAD', { 'Allow': 'GET, HEAD' });
  const names = siteNames(request.url);
  const file = await siteFile(root, names);
  const name = names[names.length - 1];
  const ranged = request.headers.range !== undefined;
  let body = null;
  let encoding = null;
  // A range is of the file itself: the precompressed copies are for whole answers.
  if (!ranged) {
    for (const [coding, suffix] of acceptedEncodings(request.headers['accept-encoding'])) {
      body = await readIfThere(file + suffix);
      if (body) {
        encoding = coding;
        break;
      }
    }
  }
  body ??= await readFile(file);
  const etag = `"${createHash('sha1').update(body).digest('hex').slice(0, 16)}${encoding ? '-' + encoding : ''}"`;
  const headers = {
    'Content-Type': types[path.extname(name)] ?? 'application/octet-stream',
    'Vary': 'Accept-Encoding',
    'Cache-Control': hashed.test(name) ? 'public, max-age=31536000, immutable' : 'no-cache',
    'ETag': etag,
    'Accept-Ranges': 'bytes',
    'X-Content-Type-Options': 'nosniff',
  };
  if (encoding) headers['Content-Encoding'] = encoding;
  if (request.headers['if-none-match'] === etag) {
    response.writeHead(304, { 'ETag': etag, 'Cache-Control': headers['Cache-Control'], 'Vary': 'Accept-Encoding' });
    response.end();
    return;
  }
  // If-Range: the range only while the file is still the one the client has part of.
  const ifRange = request.headers['if-range'];
  const range = ranged && (ifRange === undefined || ifRange === etag) ? byteRange(request.headers.range, body.length) : null;
  if (range) {
    headers['Content-Range'] = `bytes ${range.start}-${range.end}/${body.length}`;
    body = body.subarray(range.start, range.end + 1);
  }
  headers['Content-Length'] = body.length;
  response.writeHead(range ? 206 : 200, headers);
  response.end(request.method === 'HEAD' ? undefined : body);
}

// Options: host, port; the limits (the tests make them small): maxConnections in all,
// maxPerAddress from one address, headersTimeout and requestTimeout in milliseconds.
export async function serve(dir, {
  host = '127.0.0.1', port = 0, maxConnections = 512, maxPerAddress = 64, headersTimeout = 10000,
  requestTimeout = 30000,
} = {}) {
  const root = await realpath(dir);
  const server = createServer({ headersTimeout, requestTimeout, connectionsCheckingInterval: Math.min(1000, headersTimeout) },
    (request, response) => {
      answer(root, request, response).catch((error) => {
        if (error instanceof HttpError) plain(response, error.status, error.message, error.headers);
        else plain(response, 500, 'the file could not be read');
      });
    });
  // Below the usual limit of 1024 open files, whatever arrives.
  server.maxConnections = maxConnections;
  const perAddress = new Map();
  server.on('connection', (socket) => {
    const address = socket.remoteAddress ?? '';
    const count = (perAddress.get(address) ?? 0) + 1;
    if (count > maxPerAddress) {
      socket.destroy();
      return;
    }
    perAddress.set(address, count);
    socket.once('close', () => {
      const left = perAddress.get(address) - 1;
      if (left > 0) perAddress.set(address, left);
      else perAddress.delete(address);
    });
  });
  // What the HTTP parser itself refuses (a malformed request line or header, headers too
  // large): one plain answer, then the connection is closed. A connection whose headers did not
  // arrive in time is closed without one (a write to it would hold it open).
  server.on('clientError', (error, socket) => {
    if (error.code !== 'ERR_HTTP_REQUEST_TIMEOUT' && socket.writable && !socket.destroyed) {
      const status = error.code === 'HPE_HEADER_OVERFLOW' ? '431 Request Header Fields Too Large' : '400 Bad Request';
      socket.end(`HTTP/1.1 ${status}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
    }
    socket.destroy();
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.off('error', reject);
      resolve();
    });
  });
  return server;
}

// The command line, read strictly: an error is one line naming what is wrong.
export function parseArguments(args) {
  const options = { port: 8080, host: '127.0.0.1', dir: null };
  const quoted = (text) => JSON.stringify(String(text).slice(0, 64)).replace(/[\u0080-\uffff]/g,
    (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
  for (let at = 0; at < args.length; ++at) {
    const arg = args[at];
    if (arg === '--help' || arg === '-h') return { help: true };
    if (arg === '--port' || arg === '--host') {
      const value = args[at + 1];
      if (value === undefined || value.startsWith('--')) throw new Error(`${arg} needs a value`);
      ++at;
      if (arg === '--port') {
        if (!/^\d{1,5}$/.test(value) || Number(value) > 65535)
          throw new Error(`--port takes a port number from 0 to 65535, not ${quoted(value)}`);
        options.port = Number(value);
      } else {
        if (value === '' || /[\s/\u0000-\u001f]/.test(value)) throw new Error(`--host takes an address, not ${quoted(value)}`);
        options.host = value;
      }
    } else if (arg.startsWith('-')) {
      throw new Error(`unknown option ${quoted(arg)} (the options are --port N and --host ADDRESS)`);
    } else if (options.dir === null) {
      options.dir = arg;
    } else {
      throw new Error(`one site folder only, not also ${quoted(arg)}`);
    }
  }
  return options;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const usage = 'usage: node web/serve.mjs [DIR] [--port N] [--host ADDRESS]';
  let options;
  try {
    options = parseArguments(process.argv.slice(2));
  } catch (error) {
    console.error(`serve.mjs: ${error.message}`);
    process.exit(1);
  }
  if (options.help) {
    console.log(usage);
    process.exit(0);
  }
  const dir = options.dir ?? path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build-web', 'site');
  try {
    const server = await serve(dir, options);
    const shown = server.address().family === 'IPv6' ? `[${server.address().address}]` : server.address().address;
    console.log(`The darts game: http://${shown}:${server.address().port}/ (Ctrl-C stops)`);
  } catch (error) {
    const what = error.code === 'ENOENT' ? `there is no site folder ${dir} (bash scripts/build.sh makes it)`
      : error.code === 'EADDRINUSE' ? `port ${options.port} on ${options.host} is in use`
      : error.code === 'EACCES' ? `port ${options.port} on ${options.host} is not allowed to this user`
      : error.code === 'EADDRNOTAVAIL' || error.code === 'ENOTFOUND' ? `${options.host} is not an address of this machine`
      : error.message;
    console.error(`serve.mjs: ${what}`);
    process.exit(1);
  }
}
