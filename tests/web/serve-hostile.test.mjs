// web/serve.mjs against what a network may send: hostile request targets, links and pipes in the
// site, other methods, byte ranges, pipelined and slow connections and bad command lines. The server runs as its own process, so a
// request that ends it shows; after every row it must still answer the page.
//
// Needs no built web site: it serves a small site of its own made in a scratch folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, symlinkSync, truncateSync,
  writeFileSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../../web/serve.mjs';

const serverScript = fileURLToPath(new URL('../../web/serve.mjs', import.meta.url));

// A site with the things a server must not give away beside it and inside it.
function makeSite(t) {
  const base = mkdtempSync(path.join(os.tmpdir(), 'darts-serve-'));
  t.after(() => rmSync(base, { recursive: true, force: true }));
  const site = path.join(base, 'site');
  mkdirSync(path.join(site, 'sub'), { recursive: true });
  writeFileSync(path.join(base, 'secret.txt'), 'outside the site');
  writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>darts</title>');
  writeFileSync(path.join(site, 'a.js'), '0123456789');
  writeFileSync(path.join(site, 'a.js.gz'), 'not really gzip');
  writeFileSync(path.join(site, '.env'), 'TOKEN=1');
  writeFileSync(path.join(site, 'sub', '.hidden'), 'hidden');
  writeFileSync(path.join(site, 'sub', 'b.js'), 'b');
  symlinkSync(path.join(base, 'secret.txt'), path.join(site, 'link-out.txt'));
  symlinkSync(base, path.join(site, 'dir-out'));
  symlinkSync(path.join(site, 'a.js'), path.join(site, 'link-in.js'));
  execFileSync('mkfifo', [path.join(site, 'pipe.js')]);
  // Precompressed copies that are no copies: a link out of the site, a named pipe.
  writeFileSync(path.join(site, 't.js'), 'the t.js file');
  symlinkSync(path.join(base, 'secret.txt'), path.join(site, 't.js.br'));
  writeFileSync(path.join(site, 'f.js'), 'the f.js file');
  execFileSync('mkfifo', [path.join(site, 'f.js.gz')]);
  // A dot-file through a name without a dot, and links round through the folder above.
  symlinkSync('.env', path.join(site, 'env.txt'));
  symlinkSync('sub/.hidden', path.join(site, 'hidden.txt'));
  symlinkSync('../site/a.js', path.join(site, 'round.js'));
  // A folder beside the site whose name begins with the site's is not inside it.
  mkdirSync(path.join(base, 'site-old'));
  writeFileSync(path.join(base, 'site-old', 'page.txt'), 'outside the site');
  symlinkSync('../site-old/page.txt', path.join(site, 'old.txt'));
  symlinkSync(path.join(base, 'site-old', 'page.txt'), path.join(site, 'old-absolute.txt'));
  symlinkSync(path.join(base, 'site-old'), path.join(site, 'old-folder'));
  // Links that stay inside: to a file, through a folder.
  symlinkSync('sub', path.join(site, 'sub-link'));
  return site;
}

// The server as its own process on a free port; its address once it says it is up.
async function startServer(t, site, flags = []) {
  const child = spawn(process.execPath, [serverScript, site, '--port', '0', ...flags], { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  t.after(() => child.kill());
  const port = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve(Number(m[1]));
    });
    child.once('exit', (code) => reject(new Error(`the server stopped (${code}): ${stderr}`)));
  });
  return { child, port, stderr: () => stderr };
}

// Sends `request` as raw bytes and gives the answer's status (0 when the connection is closed
// without one, or nothing came within 5 s), headers and body.
function raw(port, request, { localAddress } = {}) {
  return new Promise((resolve) => {
    const socket = net.connect({ port, host: '127.0.0.1', localAddress });
    socket.setTimeout(5000, () => socket.destroy());
    let data = Buffer.alloc(0);
    socket.on('data', (d) => { data = Buffer.concat([data, d]); });
    socket.on('error', () => {});
    socket.on('close', () => {
      const text = data.toString('latin1');
      const head = text.split('\r\n\r\n', 1)[0];
      const status = Number(/^HTTP\/1\.1 (\d{3})/.exec(head)?.[1] ?? 0);
      const headers = Object.fromEntries(head.split('\r\n').slice(1).map((l) => {
        const at = l.indexOf(':');
        return [l.slice(0, at).toLowerCase(), l.slice(at + 1).trim()];
      }));
      resolve({ status, headers, body: text.slice(head.length + 4) });
    });
    socket.write(request);
  });
}

const get = (target, headers = '', method = 'GET') =>
  `${method} ${target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n${headers}\r\n`;

test('hostile request targets get 400 or 404 and the server stays up', async (t) => {
  const site = makeSite(t);
  const server = await startServer(t, site);
  const rows = [
    // Malformed: 400.
    ['/%', 400], ['/%C0%AF', 400], ['/%E0%A4%A', 400], ['//', 400], ['http://[::1', 400], ['/%00', 400],
    ['/a.js%00.png', 400], ['/..%2f..%2fsecret.txt', 400], ['/%5c..%5csecret.txt', 400], ['/sub//b.js', 400],
    ['*', 400], [`/${'a'.repeat(5000)}`, 400], ['/%ff', 400], ['/%u002e', 400],
    // Outside the site, hidden, or not a plain file: 404.
    ['/../secret.txt', 404], ['/%2e%2e/secret.txt', 404], ['/sub/../../secret.txt', 404], ['/.env', 404],
    ['/%2eenv', 404], ['/sub/.hidden', 404], ['/link-out.txt', 404], ['/dir-out/secret.txt', 404], ['/sub', 404],
    ['/a.js.gz', 404], ['/pipe.js', 404], ['/no-such-file.js', 404],
    ['/env.txt', 404], ['/hidden.txt', 404], ['/round.js', 404], ['/old.txt', 404], ['/old-absolute.txt', 404],
    ['/old-folder/page.txt', 404], ['/t.js.br', 404], ['/f.js.gz', 404],
    // The site's own files, however the path is written.
    ['/', 200], ['/index.html', 200], ['/a.js?x=%', 200], ['/%61.js', 200], ['/sub/b.js', 200], ['/link-in.js', 200],
    ['/sub-link/b.js', 200],
  ];
  for (const [target, status] of rows) {
    const answer = await raw(server.port, get(target));
    assert.equal(answer.status, status, `GET ${target}`);
    if (status === 404) assert.doesNotMatch(answer.body, /outside the site|TOKEN|hidden/, target);
    if (target === '/sub-link/b.js') assert.equal(answer.body, 'b');
    assert.equal((await raw(server.port, get('/'))).status, 200, `the server still answers after GET ${target}`);
  }

  // What the HTTP parser refuses: still one answer, and the server carries on.
  const malformed = [
    ['a header without a colon', 'GET / HTTP/1.1\r\nHost: x\r\nBad Header\r\n\r\n', 400],
    ['a request line of nonsense', 'HELLO\r\n\r\n', 400],
    ['headers too large', `GET / HTTP/1.1\r\nHost: x\r\nX-Big: ${'b'.repeat(20000)}\r\n\r\n`, 431],
    ['a NUL in the request line', 'GET /\0 HTTP/1.1\r\nHost: x\r\n\r\n', 400],
  ];
  for (const [what, request, status] of malformed) {
    assert.equal((await raw(server.port, request)).status, status, what);
    assert.equal((await raw(server.port, get('/'))).status, 200, `the server still answers after ${what}`);
  }
  assert.equal(server.child.exitCode, null, `the server is still running: ${server.stderr()}`);
});

test('only GET and HEAD are answered; other methods get 405', async (t) => {
  const site = makeSite(t);
  const server = await startServer(t, site);
  for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS', 'PATCH', 'TRACE', 'PROPFIND']) {
    const answer = await raw(server.port, get('/a.js', 'Content-Length: 0\r\n', method));
    assert.equal(answer.status, 405, method);
    assert.equal(answer.headers.allow, 'GET, HEAD', method);
    assert.doesNotMatch(answer.body, /0123456789/, `${method} does not get the file`);
  }
  const head = await raw(server.port, get('/a.js', '', 'HEAD'));
  assert.equal(head.status, 200);
  assert.equal(head.headers['content-length'], '10');
  assert.equal(head.body, '');
  // CONNECT is no method of a file server: the connection is refused or answered, never served.
  const connect = await raw(server.port, 'CONNECT 127.0.0.1:22 HTTP/1.1\r\nHost: 127.0.0.1:22\r\n\r\n');
  assert.ok(connect.status === 0 || connect.status >= 400, `CONNECT: ${connect.status}`);
  assert.equal((await raw(server.port, get('/'))).status, 200);
  assert.equal(server.child.exitCode, null);
});

test('byte ranges are answered or refused as the client asked', async (t) => {
  const site = makeSite(t);
  const server = await startServer(t, site);
  const rows = [
    ['bytes=0-3', 206, '0123', 'bytes 0-3/10'], ['bytes=5-', 206, '56789', 'bytes 5-9/10'],
    ['bytes=-3', 206, '789', 'bytes 7-9/10'], ['bytes=8-100', 206, '89', 'bytes 8-9/10'],
    ['bytes=-100', 206, '0123456789', 'bytes 0-9/10'],
    ['bytes=10-', 416, null, 'bytes */10'], ['bytes=5-2', 416, null, 'bytes */10'],
    ['bytes=0-1,4-5', 416, null, 'bytes */10'], ['items=0-1', 416, null, 'bytes */10'],
    ['bytes=-0', 416, null, 'bytes */10'], ['bytes=-', 416, null, 'bytes */10'],
    ['bytes=99999999999999999999-', 416, null, 'bytes */10'],
  ];
  for (const [range, status, body, contentRange] of rows) {
    // The range is of the file itself, whatever encodings are accepted.
    const answer = await raw(server.port, get('/a.js', `Range: ${range}\r\nAccept-Encoding: gzip\r\n`));
    assert.equal(answer.status, status, range);
    assert.equal(answer.headers['content-range'], contentRange, range);
    if (body !== null) assert.equal(answer.body, body, range);
    assert.equal(answer.headers['content-encoding'], undefined, range);
  }
  // If-Range with another version's tag: the whole file.
  const whole = await raw(server.port, get('/a.js', 'Range: bytes=0-3\r\nIf-Range: "old"\r\n'));
  assert.equal(whole.status, 200);
  assert.equal(whole.body, '0123456789');
  const full = await raw(server.port, get('/a.js'));
  assert.equal(full.headers['accept-ranges'], 'bytes');
  const same = await raw(server.port, get('/a.js', `Range: bytes=0-3\r\nIf-Range: ${full.headers.etag}\r\n`));
  assert.equal(same.status, 206);
  assert.equal(same.body, '0123');
});

test('a precompressed copy is served only when it is a file of the site itself', async (t) => {
  const site = makeSite(t);
  const server = await startServer(t, site);
  // t.js.br leads out of the site, f.js.gz is a named pipe: the file itself is sent instead, and
  // the pipe holds up nothing.
  for (const [file, encoding, body] of [['/t.js', 'br', 'the t.js file'], ['/f.js', 'gzip', 'the f.js file']]) {
    for (let again = 0; again < 6; ++again) {
      const answer = await raw(server.port, get(file, `Accept-Encoding: ${encoding}\r\n`));
      assert.equal(answer.status, 200, `${file} (${encoding}), time ${again + 1}`);
      assert.equal(answer.headers['content-encoding'], undefined, file);
      assert.equal(answer.body, body, file);
    }
  }
  const copy = await raw(server.port, get('/a.js', 'Accept-Encoding: gzip\r\n'));
  assert.equal(copy.headers['content-encoding'], 'gzip', 'a copy that is a file is sent');
  assert.equal(copy.body, 'not really gzip');
  assert.equal((await raw(server.port, get('/sub/b.js'))).body, 'b', 'later reads are answered');
});

// What the server process holds: its resident peak, the bytes it has read from files, and its
// connections and open files of the site.
function held(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const io = readFileSync(`/proc/${pid}/io`, 'utf8');
  let sockets = 0, files = 0;
  for (const fd of readdirSync(`/proc/${pid}/fd`)) {
    let target = '';
    try { target = readlinkSync(`/proc/${pid}/fd/${fd}`); } catch { continue; }
    if (target.startsWith('socket:')) ++sockets;
    else if (target.endsWith('.data')) ++files;
  }
  return { peakMb: Number(/VmHWM:\s+(\d+)/.exec(status)[1]) / 1024, readMb: Number(/rchar: (\d+)/.exec(io)[1]) / 2 ** 20,
    sockets, files };
}

const connect = (port, localAddress) => {
  const socket = net.connect({ port, host: '127.0.0.1', localAddress });
  socket.on('error', () => {});
  socket.pause();  // and never read
  return socket;
};

test('pipelined requests are answered one at a time, each once the one before is taken', async (t) => {
  const site = makeSite(t);
  // The size of the game's data file.
  writeFileSync(path.join(site, 'big.0123456789.data'), Buffer.alloc(3_100_000, 7));
  const server = await startServer(t, site);
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

  // In order, each whole, on one connection.
  const socket = net.connect({ port: server.port, host: '127.0.0.1' });
  let data = '';
  socket.on('data', (d) => { data += d.toString('latin1'); });
  const closed = new Promise((r) => socket.on('close', r));
  socket.write(['/a.js', '/sub/b.js', '/no-such-file.js', '/index.html'].map((p) => `GET ${p} HTTP/1.1\r\nHost: x\r\n\r\n`)
    .join('') + get('/t.js'));
  await closed;
  const answers = data.split(/(?=HTTP\/1\.1 )/).map((a) => [Number(a.slice(9, 12)), a.split('\r\n\r\n')[1]]);
  assert.deepEqual(answers, [[200, '0123456789'], [200, 'b'], [404, 'not found\n'],
    [200, '<!doctype html><title>darts</title>'], [200, 'the t.js file']]);

  // 600 GETs of the largest file sent at once and none read: the server neither reads the file
  // 600 times nor keeps the answers (before: 1.8 GB resident), and the connection is closed.
  const before = held(server.child.pid);
  const attacker = connect(server.port);
  attacker.write('GET /big.0123456789.data HTTP/1.1\r\nHost: x\r\n\r\n'.repeat(600));
  await sleep(3000);
  const during = held(server.child.pid);
  assert.ok(during.readMb - before.readMb < 100, `read ${(during.readMb - before.readMb).toFixed(0)} MB of files`);
  assert.ok(during.peakMb < 300, `resident peak ${during.peakMb.toFixed(0)} MB`);
  // (The connection before may still be closing when `before` is read: no more, not the same.)
  assert.ok(during.sockets <= before.sockets, `the connection with 600 requests waiting is closed: ${during.sockets} ` +
    `sockets, ${before.sockets} before it`);
  assert.equal(during.files, 0, 'no file is left open');
  attacker.destroy();
  assert.equal((await raw(server.port, get('/a.js'))).body, '0123456789', 'the server still answers');
});

test('a client that stops reading is closed after the idle timeout', async (t) => {
  const site = makeSite(t);
  // Larger than every buffer between the two ends of a loopback connection; sparse, so cheap.
  writeFileSync(path.join(site, 'huge.data'), '');
  truncateSync(path.join(site, 'huge.data'), 64 * 2 ** 20);
  const server = await startServer(t, site, ['--idle-timeout', '1000', '--max-per-address', '100']);
  const before = held(server.child.pid);
  const readers = [];
  for (let i = 0; i < 20; ++i) {
    const socket = connect(server.port);
    socket.write('GET /huge.data HTTP/1.1\r\nHost: x\r\n\r\n');
    readers.push(socket);
  }
  t.after(() => readers.forEach((s) => s.destroy()));
  await new Promise((r) => setTimeout(r, 500));
  const reading = held(server.child.pid);
  assert.equal(reading.sockets - before.sockets, 20, 'every reader is connected');
  assert.ok(reading.files <= 20, `${reading.files} files open for 20 connections`);
  // Closed once their connections stop moving bytes: a second on an idle machine; given up to 20 s
  // on a busy one, where the kernel may go on taking the answers a little at a time (before:
  // never closed).
  let after = held(server.child.pid);
  for (let waited = 0; waited < 20000 && after.sockets !== before.sockets; waited += 250) {
    await new Promise((r) => setTimeout(r, 250));
    after = held(server.child.pid);
  }
  assert.equal(after.sockets, before.sockets, 'every reader that stopped reading is closed');
  assert.equal(after.files, 0, 'and its file');
  assert.ok(after.peakMb < 300, `resident peak ${after.peakMb.toFixed(0)} MB`);
  assert.equal((await raw(server.port, get('/a.js'))).body, '0123456789', 'the server still answers');
});

// Many slow connections from one address take only that address's share, and each is closed
// once the header timeout passes; another address is answered all the while.
test('slow connections are capped per address and closed after the header timeout', async (t) => {
  const site = makeSite(t);
  const server = await serve(site, { maxPerAddress: 8, maxConnections: 64, headersTimeout: 1000, requestTimeout: 5000 });
  t.after(() => server.close());
  const { port } = server.address();
  const sockets = [];
  const closedAt = [];
  const began = Date.now();
  for (let i = 0; i < 20; ++i) {
    const socket = net.connect({ port, host: '127.0.0.1' });
    socket.on('error', () => {});
    socket.on('close', () => closedAt.push(Date.now() - began));
    socket.write('GET / HTTP/1.1\r\nHost: x\r\n');  // and never the end of the headers
    sockets.push(socket);
  }
  t.after(() => sockets.forEach((s) => s.destroy()));
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(closedAt.length, 12, 'the connections past eight from one address are closed at once');

  const other = await new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: '/', localAddress: '127.0.0.2' }, (res) => {
      res.resume();
      resolve(res.statusCode);
    }).on('error', reject);
  });
  assert.equal(other, 200, 'another address is answered while one holds its share');

  await new Promise((r) => setTimeout(r, 2700));
  assert.equal(closedAt.length, 20, 'every slow connection is closed after the header timeout');
  assert.ok(closedAt.at(-1) < 3000, `closed after ${closedAt.at(-1)} ms`);
  assert.equal((await raw(port, get('/'))).status, 200, 'the address is answered again');
});

test('bad command lines get one line saying what is wrong', () => {
  const rows = [
    [['--port', 'x'], /^serve\.mjs: --port takes a port number from 0 to 65535, not "x"$/],
    [['--port', '99999'], /^serve\.mjs: --port takes a port number from 0 to 65535, not "99999"$/],
    [['--port', '-1'], /^serve\.mjs: --port takes a port number/],
    [['--port'], /^serve\.mjs: --port needs a value$/],
    [['--host'], /^serve\.mjs: --host needs a value$/],
    [['--host', '--port', '8080'], /^serve\.mjs: --host needs a value$/],
    [['--host', 'a b'], /^serve\.mjs: --host takes an address, not "a b"$/],
    [['--bogus'], /^serve\.mjs: unknown option "--bogus"/],
    [['--idle-timeout', '0'], /^serve\.mjs: --idle-timeout takes a whole number from 1 to 1000000, not "0"$/],
    [['--max-pipelined', '1e3'], /^serve\.mjs: --max-pipelined takes a whole number from 1 to 1000000, not "1e3"$/],
    [['--max-connections'], /^serve\.mjs: --max-connections needs a value$/],
    [[os.tmpdir(), '--port', '0', '--host', '192.0.2.1'], /^serve\.mjs: 192\.0\.2\.1 is not an address of this machine$/],
    [['/no/such/site', '--port', '0'], /^serve\.mjs: there is no site folder \/no\/such\/site/],
    [['--port', '\u001b[2J\u202e'], /^serve\.mjs: --port takes a port number from 0 to 65535, not "\\u001b\[2J\\u202e"$/],
  ];
  for (const [args, message] of rows) {
    const run = spawnSync(process.execPath, [serverScript, ...args], { encoding: 'utf8', timeout: 10000 });
    assert.equal(run.status, 1, `${args.join(' ')}: ${run.stderr}`);
    assert.equal(run.stderr.trimEnd().split('\n').length, 1, `one line for ${args.join(' ')}: ${run.stderr}`);
    assert.match(run.stderr.trimEnd(), message, args.join(' '));
  }
});
