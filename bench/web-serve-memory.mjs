// The site server's peak resident memory under two attacks on a site whose largest file is the
// size of the game's data file (3.1 MB):
//   pipelined: one connection sends 600 GETs of that file at once and never reads an answer;
//   slow: 600 connections (60 from each of ten loopback addresses) each ask for it and then
//         read nothing.
// Prints the server's resident memory before, its peak during each attack (VmHWM, Linux), 1 s after
// the attackers close, and the most sockets and open files the server held.
//
//   node bench/web-serve-memory.mjs [SERVER_SCRIPT] [--seconds N] [-- SERVER_FLAGS...]
//
// SERVER_SCRIPT defaults to web/serve.mjs; another (an older one) can be measured the same way.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const args = process.argv.slice(2);
const dash = args.indexOf('--');
const serverFlags = dash >= 0 ? args.splice(dash).slice(1) : [];
const secondsAt = args.indexOf('--seconds');
const seconds = secondsAt >= 0 ? Number(args.splice(secondsAt, 2)[1]) : 8;
const script = args[0] ?? fileURLToPath(new URL('../web/serve.mjs', import.meta.url));

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const kb = (pid, field) => Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
// The server's open sockets and files, counted from its descriptors.
function descriptors(pid) {
  const kinds = { sockets: 0, files: 0 };
  for (const fd of readdirSync(`/proc/${pid}/fd`)) {
    let target = '';
    try { target = readlinkSync(`/proc/${pid}/fd/${fd}`); } catch { continue; }
    if (target.startsWith('socket:')) ++kinds.sockets;
    else if (target.endsWith('.data')) ++kinds.files;
  }
  return kinds;
}
const mb = (k) => `${(k / 1024).toFixed(1)} MB`;

async function start(site) {
  const child = spawn(process.execPath, [script, site, '--port', '0', ...serverFlags], { stdio: ['ignore', 'pipe', 'inherit'] });
  const port = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /:(\d+)\//.exec(out);
      if (m) resolve(Number(m[1]));
    });
    child.once('exit', (code) => reject(new Error(`the server stopped (${code})`)));
  });
  return { child, port };
}

async function measure(name, attack) {
  const base = mkdtempSync(path.join(os.tmpdir(), 'darts-serve-bench-'));
  const site = path.join(base, 'site');
  mkdirSync(site);
  writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>darts</title>');
  writeFileSync(path.join(site, 'darts.0123456789.data'), randomBytes(3_100_000));
  const { child, port } = await start(site);
  await sleep(300);
  const before = kb(child.pid, 'VmRSS');
  const sockets = attack(port);
  let most = { sockets: 0, files: 0 };
  let held = most;
  for (let t = 0; t < seconds * 10; ++t) {
    await sleep(100);
    held = descriptors(child.pid);
    most = { sockets: Math.max(most.sockets, held.sockets), files: Math.max(most.files, held.files) };
  }
  const peak = kb(child.pid, 'VmHWM');
  sockets.forEach((s) => s.destroy());
  await sleep(1000);
  const after = kb(child.pid, 'VmRSS');
  child.kill();
  rmSync(base, { recursive: true, force: true });
  console.log(`${name}: resident before ${mb(before)}, peak ${mb(peak)}, 1 s after the close ${mb(after)}; ` +
    `at most ${most.sockets} sockets and ${most.files} open files; after ${seconds} s ${held.sockets} sockets ` +
    `(the listening one included)`);
}

const request = 'GET /darts.0123456789.data HTTP/1.1\r\nHost: x\r\n\r\n';

await measure('600 pipelined GETs, never read', (port) => {
  const socket = net.connect({ port, host: '127.0.0.1' });
  socket.on('error', () => {});
  socket.pause();
  socket.write(request.repeat(600));
  return [socket];
});

await measure('600 slow connections, never read', (port) => {
  const sockets = [];
  for (let i = 0; i < 600; ++i) {
    const socket = net.connect({ port, host: '127.0.0.1', localAddress: `127.0.0.${2 + (i % 10)}` });
    socket.on('error', () => {});
    socket.pause();
    socket.write(request);
    sockets.push(socket);
  }
  return sockets;
});
