// The cached game opens on any network, and a new build still takes over: one address whose
// server is switched under the browser between the real site, a server that accepts connections
// and never answers, and a new build of the site (the same files, a changed page and so a new
// service worker).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { Game, openPage, phoneLandscape, siteDir, start } from './support.mjs';
import { serve } from '../../web/serve.mjs';

// A copy of the site as the next build would be: its page marked, its worker's cache renamed.
function nextBuild() {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'darts-next-build-'));
  cpSync(siteDir, dir, { recursive: true });
  for (const name of ['index.html', 'sw.js']) {
    for (const copy of ['.gz', '.br']) rmSync(path.join(dir, name + copy), { force: true });
  }
  const page = readFileSync(path.join(dir, 'index.html'), 'utf8');
  writeFileSync(path.join(dir, 'index.html'), page.replace('<meta charset="utf-8">', '<meta charset="utf-8"><meta name="darts-build" content="next">'));
  const worker = readFileSync(path.join(dir, 'sw.js'), 'utf8');
  assert.match(worker, /darts-[0-9a-f]{10}/, 'the worker names its cache');
  writeFileSync(path.join(dir, 'sw.js'), worker.replace(/darts-[0-9a-f]{10}/, 'darts-0000000000'));
  return dir;
}

// One address in front of whichever server is on: connections are passed to it, or held open
// with no answer. Switching drops every connection the browser keeps, so the next request meets
// the new server.
async function switchableFront(backends) {
  let mode = 'site';
  const sockets = new Set();
  const front = net.createServer((socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
    socket.on('error', () => {});
    if (mode === 'silent') return;  // accepted, and never a byte back
    const back = net.connect(backends[mode].address().port, '127.0.0.1');
    back.on('error', () => socket.destroy());
    socket.pipe(back).pipe(socket);
    socket.on('close', () => back.destroy());
  });
  await new Promise((resolve) => front.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${front.address().port}/`,
    switchTo(next) {
      mode = next;
      for (const socket of sockets) socket.destroy();
    },
    close() {
      for (const socket of sockets) socket.destroy();
      front.close();
    },
  };
}

const build = (game) => game.js("document.querySelector('meta[name=darts-build]')?.content ?? 'first'");

// A new tab of the same browser profile, so the same service worker and cache.
async function newTab(context) {
  const page = await context.newPage();
  return { page, game: new Game(page, await context.newCDPSession(page)) };
}

test('the cached game opens at once from a server that never answers, and a new build takes over on the next visit', async (t) => {
  const { browser } = await start(t);
  const next = nextBuild();
  const backends = { site: await serve(siteDir), next: await serve(next) };
  const front = await switchableFront(backends);
  t.after(() => { front.close(); backends.site.close(); backends.next.close(); rmSync(next, { recursive: true, force: true }); });

  // The first visit keeps the whole site.
  const { context, page: first, game: firstGame, problems } = await openPage(browser, phoneLandscape);
  await first.goto(front.url);
  await firstGame.ready();
  await firstGame.until('navigator.serviceWorker.controller !== null', { what: 'the service worker to take the page' });
  assert.equal(await firstGame.js('window.dartsUpdateReady'), false, 'a first visit has no update to tell of');
  assert.deepEqual(problems, []);
  await first.close();

  // The network goes silent: connections are accepted and never answered.
  front.switchTo('silent');
  const silent = await newTab(context);
  const started = Date.now();
  await silent.page.goto(front.url, { waitUntil: 'commit', timeout: 5000 });
  await silent.game.ready();
  const ms = Date.now() - started;
  assert.equal(await build(silent.game), 'first');
  assert.ok(ms < 5000, `the cached game drew its first frame in ${ms} ms`);
  t.diagnostic(`with a silent server the cached game drew its first frame in ${ms} ms`);
  await silent.page.close();

  // A new build is on the server: this visit still opens the kept one at once, the new worker
  // keeps the new build meanwhile and the page says an update is ready.
  front.switchTo('next');
  const during = await newTab(context);
  await during.page.goto(front.url);
  await during.game.ready();
  assert.equal(await build(during.game), 'first', 'the visit that finds the new build opens the kept one');
  await during.game.until('window.dartsUpdateReady === true', { timeout: 20000, what: 'the page to hear that an update is ready' });
  assert.equal(await during.game.js("getComputedStyle(document.getElementById('update')).display"), 'flex',
               'the player is told');
  assert.match(await during.game.js("document.getElementById('update').textContent"), /A new version of the game is ready/);
  await during.page.close();

  // The next visit opens the new build, from the cache, with the network silent again; the old
  // build's cache goes.
  front.switchTo('silent');
  const after = await newTab(context);
  await after.page.goto(front.url, { waitUntil: 'commit', timeout: 5000 });
  await after.game.ready();
  assert.equal(await build(after.game), 'next', 'the next visit opens the new build');
  await after.game.until("caches.keys().then((keys) => keys.join() === 'darts-0000000000')",
                         { what: 'the old build\'s cache to be dropped' });
});
