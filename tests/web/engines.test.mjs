// The game in each browser engine Debian ships (DARTS_ENGINE: chromium, firefox or webkit; ctest
// runs this file once for each): a phone leg by touch with its sound, offline play, the failure
// messages, a lost WebGL context, sound that comes while the audio is starting, and a tablet held
// upright. Chromium's leg, offline play and failures are in phone.test.mjs and page.test.mjs,
// where playwright reaches further (network emulation, request routing); the rest run here in
// all three. WebKitGTK has no touch: its taps are the mouse's, and what needs touch is skipped
// with the reason printed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readdirSync, rmSync, truncateSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { missing, openTab } from './engines.mjs';
import { Game, GameState, siteDir } from './support.mjs';
import { serve } from '../../web/serve.mjs';

const engine = process.env.DARTS_ENGINE ?? 'firefox';
const cannot = missing(engine);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The site (or a copy of it changed by `change`) served for one test.
async function site(t, change = null) {
  let dir = siteDir;
  if (change) {
    dir = mkdtempSync(path.join(tmpdir(), 'darts-site-'));
    t.after(() => rmSync(dir, { recursive: true, force: true }));
    cpSync(siteDir, dir, { recursive: true });
    change(dir);
  }
  const server = await serve(dir);
  t.after(() => { server.close(); server.closeAllConnections?.(); });
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// The game's file whose name starts so (darts.<hash>.wasm), without its compressed copies.
function gameFile(dir, ending) {
  const name = readdirSync(dir).find((f) => f.startsWith('darts.') && f.endsWith(ending));
  for (const copy of ['.gz', '.br']) rmSync(path.join(dir, name + copy), { force: true });
  return path.join(dir, name);
}

async function opened(t, url, options = {}) {
  const tab = await openTab(t, engine, options);
  await tab.setViewport(844, 390);
  await tab.goto(url);
  const game = new Game(tab);
  return { tab, game };
}

const visible = (game, id) =>
  game.js(`(() => { const e = document.getElementById('${id}'); return !!e && getComputedStyle(e).display !== 'none' && !e.hidden; })()`);

// A test for this engine; `only` names the engines it is for (chromium's own is elsewhere).
const tests = (name, fn, { only = null, timeout = 90000 } = {}) => {
  if (only && !only.includes(engine)) return;
  test(`${engine}: ${name}`, cannot ? { skip: cannot } : { timeout }, fn);
};

tests('a phone held sideways plays a 301 leg to a winner, with sound from the touches alone', async (t) => {
  const { url } = await site(t);
  const { tab, game } = await opened(t, url);
  await game.ready();
  if (!tab.touch) t.diagnostic(`${engine} has no touch events: the leg is played with the mouse`);
  assert.equal(await game.js('navigator.maxTouchPoints > 0'), tab.touch, 'touch as the engine gives it');
  assert.equal(await game.js("getComputedStyle(document.getElementById('rotate')).display"), 'none');
  assert.equal(await game.js('window.dartsAudio()'), 'suspended', 'no sound before the first touch');

  await game.tapButton('Play301');
  let f = await game.fieldsWhen((g) => g.gameState === GameState.Aiming, 'the 301 leg');
  assert.deepEqual([f.playerOneRemaining, f.playerTwoRemaining], [301, 301]);
  await game.until("window.dartsAudio() === 'running'", { timeout: 8000, what: 'the sound to start after a touch' });

  let announced = false;
  const darts = await game.throwUntil((st) => st.fields.gameState === GameState.LegOver,
                                      (g) => Game.chooseTarget(g.playerOneRemaining), {
    what: 'the leg',
    after: async () => {
      if (announced) return;
      await game.fieldsWhen((g) => g.gameState !== GameState.Flight, 'the first landing');
      const said = await game.until("document.getElementById('announce').textContent");
      assert.match(said, /^You: .+\. You \d+, computer \d+\.$/);
      announced = true;
    },
  });
  f = await game.fields();
  assert.ok(f.winner === 1 || f.winner === 2, `the leg has a winner (${f.winner})`);
  assert.equal(f.winner === 1 ? f.playerOneRemaining : f.playerTwoRemaining, 0, 'the winner checked out to zero');
  const said = await game.until("document.getElementById('announce').textContent");
  assert.match(said, /wins? the leg\. You \d+, computer \d+\.$/, 'the last dart tells the winner, with one full stop');
  t.diagnostic(`leg won by player ${f.winner}; ${darts} darts thrown`);
  assert.equal(await game.js('window.dartsAudio()'), 'running', 'the sound still plays');
  assert.deepEqual(await tab.problems(), [], 'no console error or exception');
}, { only: ['firefox', 'webkit'], timeout: 270000 });

tests('after one visit the game loads and plays with the server gone', async (t) => {
  const { server, url } = await site(t);
  const { tab, game } = await opened(t, url);
  await game.ready();
  const cache = await game.js('navigator.serviceWorker.ready.then(() => caches.keys()).then((k) => k.join())');
  assert.match(cache, /^darts-[0-9a-f]{10}$/, 'one cache, named after the build');
  await game.until('!!navigator.serviceWorker.controller || caches.open(' + JSON.stringify(cache) +
                   ').then((c) => c.keys()).then((k) => k.length > 5)', { what: 'the site in the cache' });
  server.close();
  server.closeAllConnections?.();
  await tab.reload();
  await game.ready();
  await game.tapButton('Play501');
  const f = await game.fieldsWhen((g) => g.gameState === GameState.Aiming, 'the 501 leg, offline');
  assert.equal(f.playerOneRemaining, 501);
  await game.throwDart('T20');
  await game.fieldsWhen((g) => g.gameState !== GameState.Flight, 'the dart to land, offline');
}, { only: ['firefox', 'webkit'] });

// Every answer the server gives, and the bytes it has sent so far, for a test that counts
// downloads.
function countDownloads(server) {
  const answers = [];
  const open = new Set();
  let closedBytes = 0;
  server.on('connection', (socket) => {
    open.add(socket);
    socket.on('close', () => { open.delete(socket); closedBytes += socket.bytesWritten; });
  });
  server.on('request', (request, response) => {
    response.on('finish', () => answers.push({ path: new URL(request.url, 'http://x').pathname, status: response.statusCode,
                                               brotli: /\bbr\b/.test(request.headers['accept-encoding'] ?? '') }));
  });
  return { answers, bytes: () => [...open].reduce((sum, socket) => sum + socket.bytesWritten, closedBytes) };
}

// A first visit fetches each of the site's files once: the page puts what it downloaded in the
// service worker's cache, and the worker's install takes it from there (WebKit's install used to
// download the whole game again). The visit stays under 500 KB on the wire where the engine takes
// brotli (WebKitGTK asks for it only over https, so here it gets the larger gzip copies), and
// the next visit fetches none of the game's files.
tests('a first visit downloads each file once, under 500 KB, and the next visit none of the game', async (t) => {
  const { server, url } = await site(t);
  const downloads = countDownloads(server);
  const { tab, game } = await opened(t, url);
  await game.ready();
  const files = await game.js('navigator.serviceWorker.ready.then(() => caches.keys()).then((k) => caches.open(k[0]))' +
                              '.then((c) => c.keys()).then((r) => r.map((q) => new URL(q.url).pathname))');
  await game.until('navigator.serviceWorker.controller !== null', { what: 'the service worker to take the page' });
  await sleep(1000);  // anything the worker still fetched would have arrived
  const got = (answers) => answers.filter((a) => a.status === 200 || a.status === 206).map((a) => a.path);
  const first = got(downloads.answers);
  const firstBytes = downloads.bytes();
  t.diagnostic(`${engine}: first visit ${first.length} downloads, ${(firstBytes / 1024).toFixed(1)} KB on the wire: ${first.join(' ')}`);
  const game3 = ['js', 'wasm', 'data'].map((ext) => first.find((p) => new RegExp(`^/darts\\.[0-9a-f]{10}\\.${ext}$`).test(p)));
  assert.ok(game3.every(Boolean), `the game's three files were downloaded (${first.join(' ')})`);
  const twice = first.filter((p, i) => first.indexOf(p) !== i);
  assert.deepEqual(twice, [], 'no file downloaded twice');
  for (const file of [...game3, '/']) assert.ok(files.includes(file), `${file} is in the worker's cache`);
  if (downloads.answers.every((a) => a.brotli))
    assert.ok(firstBytes <= 500 * 1024, `the first visit took ${firstBytes} bytes on the wire`);
  else
    t.diagnostic(`${engine} asked for no brotli over http: the 500 KB budget is for the brotli copies`);

  const before = downloads.answers.length;
  await tab.reload();
  await game.ready();
  await sleep(1000);
  const again = got(downloads.answers.slice(before));
  t.diagnostic(`${engine}: repeat visit ${again.length} downloads, ${((downloads.bytes() - firstBytes) / 1024).toFixed(1)} KB on the wire: ${again.join(' ')}`);
  assert.deepEqual(again.filter((p) => p !== '/sw.js'), [], 'the repeat visit comes from the cache, but for the worker\'s own check');
  assert.deepEqual(await tab.problems(), [], 'no console error or exception');
});

// What a player sees when the game cannot start: the plain message, never the raw error.
const failures = [
  { name: 'darts.wasm is missing on the server', change: (dir) => rmSync(gameFile(dir, '.wasm')),
    says: /darts\.wasm\) could not be downloaded: the server answered 404/, engines: ['firefox', 'webkit'] },
  { name: 'darts.data is missing on the server', change: (dir) => rmSync(gameFile(dir, '.data')),
    says: /darts\.data\) could not be downloaded: the server answered 404/, engines: ['firefox', 'webkit'] },
  { name: 'darts.wasm arrives half downloaded', change: (dir) => {
    const file = gameFile(dir, '.wasm');
    truncateSync(file, Math.floor(statSync(file).size / 2));
  }, says: /darts\.wasm\) arrived damaged/ },
];
for (const failure of failures) {
  tests(`when ${failure.name}, the page says so plainly and the game never reports ready`, async (t) => {
    const { url } = await site(t, failure.change);
    const { game } = await opened(t, url);
    const what = await game.until('window.dartsError', { timeout: 30000, what: 'the failure to be reported' });
    assert.match(what, failure.says);
    assert.doesNotMatch(what, /CompileError|LinkError|RuntimeError|TypeError/, 'no raw error');
    assert.equal(await visible(game, 'failure'), true, 'the failure message shows');
    assert.equal(await visible(game, 'loading'), false, 'the loading bar is gone');
    assert.ok((await game.js("document.getElementById('failure').innerText")).includes(what));
    await sleep(300);
    assert.equal(await game.js('window.dartsReady'), false);
  }, { only: failure.engines ?? null });
}

tests('with WebGL turned off in the browser, the page says so', async (t) => {
  const { url } = await site(t);
  const { game } = await opened(t, url, { noWebGL: true });
  const what = await game.until('window.dartsError', { timeout: 30000, what: 'the failure to be reported' });
  assert.match(what, /WebGL/);
  assert.equal(await visible(game, 'failure'), true);
}, { only: ['firefox', 'webkit'] });

// A browser takes the WebGL context away (a phone's app in the background); given back, the
// game makes its textures, buffers and shaders again and draws the same picture. Kept away, the
// page says so.
tests('a lost WebGL context is drawn again as before, and one never given back is said plainly', async (t) => {
  const { url } = await site(t);
  const { tab, game } = await opened(t, url);
  await game.ready();
  const loseContext = "(window.__lose = document.getElementById('canvas').getContext('webgl').getExtension('WEBGL_lose_context'))";
  assert.ok(await game.js(`!!${loseContext}`), 'the engine can lose a context on request');
  await sleep(500);
  const before = await tab.screenshot();
  assert.ok(before.equals(await tab.screenshot()), 'the start screen stands still, so pictures can be compared');

  await game.js('window.__lose.loseContext()');
  await game.until("document.getElementById('canvas').getContext('webgl').isContextLost()", { what: 'the context to be lost' });
  const frame = (await game.state()).frame;
  await sleep(400);
  assert.equal((await game.state()).frame, frame, 'no frames run while there is nothing to draw on');
  await game.js('window.__lose.restoreContext()');
  await game.until(`window.dartsState().frame > ${frame + 5}`, { what: 'frames again once the context is back' });
  await sleep(300);
  const after = await tab.screenshot();
  assert.ok(after.equals(before), 'the same picture after the context came back');
  assert.equal(await game.js('window.dartsError'), null);

  // It still plays: a leg starts and a dart flies in the new context.
  await game.tapButton('Play501');
  await game.fieldsWhen((g) => g.gameState === GameState.Aiming, 'the 501 leg after the restore');
  assert.deepEqual(await tab.problems(), [], 'no console error or exception');

  // Lost for good: the plain message.
  await game.js('window.__lose.loseContext()');
  const what = await game.until('window.dartsError', { timeout: 10000, what: 'the message for a context kept away' });
  assert.match(what, /cannot be shown.*WebGL/);
  assert.equal(await visible(game, 'failure'), true);
});

// Sound the game makes while the browser is still starting its audio (Firefox takes 0.3-1.8 s
// after the first touch) is played once the audio runs, not dropped. Here every engine's start
// is held back a full second, longer than the 0.6 s leg-start sound that the first touch plays.
tests('the sound of the first touch plays once the audio has started, a little late', async (t) => {
  const { url } = await site(t);
  const { tab, game } = await opened(t, url);
  await game.ready();
  await game.js(`(() => {
    window.__played = [];
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
      const samples = this.buffer.getChannelData(0);
      let loud = 0;
      for (const s of samples) if (Math.abs(s) > 0.02) ++loud;
      window.__played.push({ at: performance.now(), loud });
      return start.apply(this, args);
    };
    const resume = AudioContext.prototype.resume;
    AudioContext.prototype.resume = function () {
      return new Promise((r) => setTimeout(r, 1000)).then(() => resume.call(this));
    };
    return true;
  })()`);
  const tapped = await game.js('performance.now()');
  await game.tapButton('Play301');
  await game.fieldsWhen((g) => g.gameState === GameState.Aiming, 'the 301 leg');
  await game.until("window.dartsAudio() === 'running'", { timeout: 8000, what: 'the audio to start' });
  await sleep(800);
  const played = await game.js('window.__played');
  const started = played.find((p) => p.loud > 0)?.at - tapped;
  const loud = played.filter((p) => p.at - tapped < 4000).reduce((sum, p) => sum + p.loud, 0);
  t.diagnostic(`the audio ran ${Math.round(started)} ms after the touch; ${loud} loud samples of the leg-start sound`);
  // 0.6 s at 22050 Hz is 13230 samples, of which the quiet ends fall under the threshold.
  assert.ok(loud > 8000, `the whole leg-start sound was played (${loud} loud samples)`);
  assert.equal((await game.fields()).gameState, GameState.Aiming, 'nothing else made a sound meanwhile');
});

// Upright, a phone asks to be turned; a tablet, whose width holds the 4:3 game at least as large
// as a phone held sideways, plays as it is.
tests('held upright, a phone asks to be turned and a tablet plays', async (t) => {
  const { url } = await site(t);
  const { tab, game } = await opened(t, url);
  if (!tab.touch) {
    t.skip(`${engine} has no touch screen, and the request to turn is only for touch screens`);
    return;
  }
  await game.ready();
  for (const { width, height, asks } of [{ width: 390, height: 844, asks: true }, { width: 768, height: 1024, asks: false },
                                         { width: 600, height: 960, asks: false }]) {
    await tab.setViewport(width, height);
    await game.until(`innerWidth === ${width}`, { what: `the ${width}x${height} screen` });
    await sleep(100);
    assert.equal(await visible(game, 'rotate'), asks, `${width}x${height} ${asks ? 'asks' : 'does not ask'} to be turned`);
    if (!asks) {
      const box = await game.canvasBox();
      assert.ok(Math.abs(box.width - width) < 1 && Math.abs(box.height - width * 0.75) < 1,
                `the game fills the width at 4:3 (${box.width}x${box.height})`);
    }
  }
  await game.tapButton('Play301');
  await game.fieldsWhen((g) => g.gameState === GameState.Aiming, 'the 301 leg on the upright tablet');
});
