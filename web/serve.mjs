// Serves the game's web site: node web/serve.mjs [DIR] [--port N] [--host ADDRESS] [LIMITS]
// DIR defaults to build-web/site; the page is http://HOST:PORT/ (127.0.0.1:8080 unless told otherwise).
//
// Only regular files inside DIR are served: no dot-files, nothing reached through a link that
// leads out of DIR or names a dot-file, never a precompressed copy by its own name, and never a
// copy that is not itself such a file (a named pipe is never waited on). A file with a precompressed copy
// beside it (NAME.br, NAME.gz) is sent as that copy when the browser accepts the encoding. Names
// that carry a content hash (darts.0123456789.wasm) never change, so browsers may keep them for a
// year; the page, the service worker and anything else unhashed are checked on every load (an
// ETag keeps that cheap).
//
// The server is open to whatever the network sends (with --host 0.0.0.0, the whole network): a
// request it cannot make sense of gets 400 and the server carries on; methods other than GET and
// HEAD get 405; one byte range (Range: bytes=A-B) is answered with 206, any other range with 416.
// Connections are capped in all and per address, and one that has not sent its headers within
// the header timeout is closed, so slow clients cannot lock others out. Files are streamed, and a
// connection answers its requests one at a time, each only once the client has taken the one
// before: whatever clients send or fail to read, the server holds at most one open file and one
// stream's buffer (64 KB) for each connection. A connection that moves no byte for the idle
// timeout is closed, and one with more requests waiting than --max-pipelined too.
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { constants } from 'node:fs';
import { lstat, open, readlink, realpath } from 'node:fs/promises';
import path from 'node:path';
import { pipeline } from 'node:stream/promises';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.ico': 'image/x-icon',
};
const hashed = /\.[0-9a-f]{10}\.[a-z0-9]+$/;

// The limits, as the command line names them, and their defaults (README, "The phone web app").
export const limits = {
  maxConnections: { flag: '--max-connections', value: 512, what: 'connections in all' },
  maxPerAddress: { flag: '--max-per-address', value: 64, what: 'connections from one address' },
  maxPipelined: { flag: '--max-pipelined', value: 16, what: 'requests waiting on one connection' },
  headersTimeout: { flag: '--headers-timeout', value: 10000, what: 'ms for a request\'s headers' },
  requestTimeout: { flag: '--request-timeout', value: 30000, what: 'ms for a whole request' },
  idleTimeout: { flag: '--idle-timeout', value: 15000, what: 'ms a connection may move no byte' },
};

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

const notFound = () => new HttpError(404, 'not found');

// Where `names` lead inside the site's real folder `root`, following links one name at a time:
// every link must lead to a place inside the site, and no name on the way (the links' own
// targets included) may be a dot-file. Every folder on the way is a real one, so ".." in a
// link's target is its parent. Returns the path of what is there (not yet known to be a file).
async function resolveInside(root, names) {
  const pending = [...names];
  let at = [];  // the real folders from the root so far
  for (let links = 0; pending.length > 0;) {
    const name = pending.shift();
    if (name === '' || name === '.') continue;
    if (name === '..') {
      if (at.length === 0) throw notFound();
      at.pop();
      continue;
    }
    if (name.startsWith('.')) throw notFound();
    const here = path.join(root, ...at, name);
    const info = await lstat(here).catch(() => null);
    if (!info) throw notFound();
    if (info.isSymbolicLink()) {
      if (++links > 16) throw notFound();
      const target = await readlink(here).catch(() => null);
      if (target === null || target === '') throw notFound();
      if (path.isAbsolute(target)) {
        const inside = path.relative(root, path.normalize(target));
        if (inside.startsWith('..') || path.isAbsolute(inside)) throw notFound();
        at = [];
        pending.unshift(...inside.split(path.sep));
      } else {
        pending.unshift(...target.split('/'));
      }
      continue;
    }
    if (pending.length > 0 && !info.isDirectory()) throw notFound();
    at.push(name);
  }
  if (at.length === 0) throw notFound();
  return path.join(root, ...at);
}

// An open regular file of the site: its handle and size. The last name is opened without
// following a link (resolveInside followed them) and without waiting (a named pipe put there
// since is never waited on); anything but a regular file is closed again.
async function openSiteFile(root, names) {
  const place = await resolveInside(root, names);
  let handle;
  try {
    handle = await open(place, constants.O_RDONLY | constants.O_NOFOLLOW | constants.O_NONBLOCK);
  } catch {
    throw notFound();
  }
  const info = await handle.stat().catch(() => null);
  if (!info || !info.isFile()) {
    await handle.close();
    throw notFound();
  }
  return { handle, info };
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

// What a file is read in, and so about what one answer holds in memory at a time.
const streamChunk = 16 * 1024;

// A tag for one version of a file, from what its inode says (no need to read it): which inode,
// its size and when it was last changed, to the microsecond.
const tagOf = (info, encoding) =>
  `"${[info.ino, info.size, Math.round(info.mtimeMs * 1000)].map((n) => n.toString(36)).join('-')}` +
  `${encoding ? '-' + encoding : ''}"`;

// The page's Content-Security-Policy: scripts only from the site itself and the page's own
// inline scripts as they are (each by its hash), so that no script from anywhere else runs in
// the site's origin: not one a link or a message slipped into the page, not an inline handler.
// The page runs the game's script (and its sound worker) from blobs of files it fetched from the
// site itself, which only a script already running in the page can make. WebAssembly is compiled from the site's own file; connections go to the site and to match
// servers (ws:, wss:), which the page itself holds to its own host and the servers its site lists.
export function pagePolicy(html) {
  const hashes = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)]
    .map((m) => `'sha256-${createHash('sha256').update(m[1]).digest('base64')}'`);
  return [`default-src 'self'`, `script-src 'self' blob: 'wasm-unsafe-eval' ${hashes.join(' ')}`.trim(),
          `worker-src 'self' blob:`,
          `style-src 'self' 'unsafe-inline'`, `img-src 'self' data: blob:`, `connect-src 'self' ws: wss:`,
          `object-src 'none'`, `base-uri 'none'`, `form-action 'none'`].join('; ');
}

// Answers one request. The file is streamed: no more of it is read than the connection takes.
async function answer(root, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD')
    throw new HttpError(405, 'only GET and HEAD', { 'Allow': 'GET, HEAD' });
  const names = siteNames(request.url);
  const name = names[names.length - 1];
  if (/\.(gz|br)$/.test(name)) throw notFound();
  let file = await openSiteFile(root, names);
  const ranged = request.headers.range !== undefined;
  let encoding = null;
  // A range is of the file itself: the precompressed copies are for whole answers. A copy is
  // held to the same rules as the file (a link out of the site or a pipe is no copy).
  if (!ranged) {
    for (const [coding, suffix] of acceptedEncodings(request.headers['accept-encoding'])) {
      const copy = await openSiteFile(root, [...names.slice(0, -1), name + suffix]).catch(() => null);
      if (copy) {
        await file.handle.close();
        file = copy;
        encoding = coding;
        break;
      }
    }
  }
  const { handle, info } = file;
  let streaming = false;
  try {
    const etag = tagOf(info, encoding);
    const headers = {
      'Content-Type': types[path.extname(name)] ?? 'application/octet-stream',
      'Vary': 'Accept-Encoding',
      'Cache-Control': hashed.test(name) ? 'public, max-age=31536000, immutable' : 'no-cache',
      'ETag': etag,
      'Accept-Ranges': 'bytes',
      'X-Content-Type-Options': 'nosniff',
    };
    if (encoding) headers['Content-Encoding'] = encoding;
    if (path.extname(name) === '.html') {
      // The policy of the page as it is on the disc (its uncompressed self), and no framing of it.
      const page = await openSiteFile(root, names);
      try {
        headers['Content-Security-Policy'] = pagePolicy((await page.handle.readFile()).toString()) +
          `; frame-ancestors 'none'`;
      } finally {
        await page.handle.close();
      }
    }
    if (request.headers['if-none-match'] === etag) {
      response.writeHead(304, { 'ETag': etag, 'Cache-Control': headers['Cache-Control'], 'Vary': 'Accept-Encoding' });
      response.end();
      return;
    }
    // If-Range: the range only while the file is still the one the client has part of.
    const ifRange = request.headers['if-range'];
    const range = ranged && (ifRange === undefined || ifRange === etag) ? byteRange(request.headers.range, info.size) : null;
    const start = range ? range.start : 0;
    const end = range ? range.end : info.size - 1;
    if (range) headers['Content-Range'] = `bytes ${start}-${end}/${info.size}`;
    headers['Content-Length'] = end - start + 1;
    response.writeHead(range ? 206 : 200, headers);
    if (request.method === 'HEAD' || end < start) {
      response.end();
      return;
    }
    // The stream closes the file when it ends or the connection goes.
    // A file of one piece or less (the page, the icons, the worker) goes with its headers in one
    // write, as it would whole from memory.
    if (end - start + 1 <= streamChunk) {
      const piece = Buffer.alloc(end - start + 1);
      const { bytesRead } = await handle.read(piece, 0, piece.length, start);
      response.end(piece.subarray(0, bytesRead));
      return;
    }
    // pipeline destroys the stream (and so closes the file) when the connection goes, even one
    // gone already.
    const stream = handle.createReadStream({ start, end, highWaterMark: streamChunk });
    streaming = true;
    pipeline(stream, response).catch(() => {});
  } finally {
    if (!streaming) await handle.close().catch(() => {});
  }
}

// Options: host, port, and the limits of `limits` by their names (the tests make them small).
export async function serve(dir, options = {}) {
  const { host = '127.0.0.1', port = 0 } = options;
  const limit = Object.fromEntries(Object.entries(limits).map(([key, l]) => [key, options[key] ?? l.value]));
  const root = await realpath(dir);
  // Each connection answers its requests one at a time: a request pipelined behind another waits,
  // unread, until the answer before it has been taken by the client, so a client that sends many
  // and reads none holds one file and one stream's buffer, not a copy of every answer.
  const queues = new WeakMap();
  const next = (socket, queue) => {
    const item = socket.destroyed ? undefined : queue.shift();
    if (!item) {
      queue.length = 0;
      queues.delete(socket);
      return;
    }
    const [request, response] = item;
    let done = false;
    const finished = () => {
      if (done) return;
      done = true;
      next(socket, queue);
    };
    response.once('finish', finished);
    response.once('close', finished);
    answer(root, request, response).catch((error) => {
      if (error instanceof HttpError) plain(response, error.status, error.message, error.headers);
      else plain(response, 500, 'the file could not be read');
    });
  };
  const server = createServer({
    headersTimeout: limit.headersTimeout, requestTimeout: limit.requestTimeout,
    connectionsCheckingInterval: Math.min(1000, limit.headersTimeout),
  }, (request, response) => {
    const socket = request.socket;
    let queue = queues.get(socket);
    if (queue && queue.length >= limit.maxPipelined) {
      // More requests waiting than anyone but an attacker sends: the connection goes.
      socket.destroy();
      return;
    }
    request.resume();  // a body sent with a GET is read and let go
    if (queue) {
      queue.push([request, response]);
      return;
    }
    queue = [[request, response]];
    queues.set(socket, queue);
    next(socket, queue);
  });
  // A connection that moves no byte either way for the idle timeout (a client that stopped
  // reading an answer, or sends nothing more) is closed.
  server.setTimeout(limit.idleTimeout);
  // Below the usual limit of 1024 open files, whatever arrives: at most one file is open for
  // each connection.
  server.maxConnections = limit.maxConnections;
  const perAddress = new Map();
  server.on('connection', (socket) => {
    const address = socket.remoteAddress ?? '';
    const count = (perAddress.get(address) ?? 0) + 1;
    if (count > limit.maxPerAddress) {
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
  const limitFlags = Object.fromEntries(Object.entries(limits).map(([key, l]) => [l.flag, key]));
  for (let at = 0; at < args.length; ++at) {
    const arg = args[at];
    if (arg === '--help' || arg === '-h') return { help: true };
    if (arg === '--port' || arg === '--host' || arg in limitFlags) {
      const value = args[at + 1];
      if (value === undefined || value.startsWith('--')) throw new Error(`${arg} needs a value`);
      ++at;
      if (arg === '--port') {
        if (!/^\d{1,5}$/.test(value) || Number(value) > 65535)
          throw new Error(`--port takes a port number from 0 to 65535, not ${quoted(value)}`);
        options.port = Number(value);
      } else if (arg === '--host') {
        if (value === '' || /[\s/\u0000-\u001f]/.test(value)) throw new Error(`--host takes an address, not ${quoted(value)}`);
        options.host = value;
      } else {
        // A count or a time in milliseconds: from 1 to a million (a timeout of 0 would be none).
        if (!/^\d{1,7}$/.test(value) || Number(value) < 1 || Number(value) > 1e6)
          throw new Error(`${arg} takes a whole number from 1 to 1000000, not ${quoted(value)}`);
        options[limitFlags[arg]] = Number(value);
      }
    } else if (arg.startsWith('-')) {
      throw new Error(`unknown option ${quoted(arg)} (the options are --port N, --host ADDRESS and ` +
        `${Object.values(limits).map((l) => `${l.flag} N`).join(', ')})`);
    } else if (options.dir === null) {
      options.dir = arg;
    } else {
      throw new Error(`one site folder only, not also ${quoted(arg)}`);
    }
  }
  return options;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const usage = 'usage: node web/serve.mjs [DIR] [--port N] [--host ADDRESS] [LIMITS]\nlimits:\n' +
    Object.values(limits).map((l) => `  ${l.flag} N  ${l.what} (${l.value})`).join('\n');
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
