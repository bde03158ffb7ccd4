// The browser build's frame rate in chromium beside an empty WebGL page's, at device pixel ratios
// 1, 2 and 3 on a phone held sideways (844x390 CSS px), a 501 leg started and the board on the
// screen. The empty page clears a canvas of the very size and attributes the game's canvas has
// (read from the game's page each time), so the difference is what the game itself costs. The two
// are measured in turns, a fresh browser each, three turns each, and the median of their medians
// is printed, so a change in the machine's load falls on both alike.
//
// Besides the frame rate it prints, for the game, the main thread's time inside the animation
// frame callbacks (the game's update, its draw calls and emscripten's glue), so a slow frame
// shows whether the page or the renderer behind it is the cost.
//
// This machine's chromium draws WebGL in software (SwiftShader); the page then draws one pixel a
// CSS pixel. --as-gpu makes the page see a phone's GPU instead (the renderer's name is answered
// as a phone's), so it sizes its buffer as on a phone, up to three pixels a CSS pixel, drawn
// here by the same software renderer: what ratio 3 costs in pixels filled, an upper bound for a
// real GPU.
//
// --unlimited lifts chromium's 60 frames a second, so that a frame's cost shows where both pages
// keep up with the screen.
//
//   node bench/web/frame-rate-side-by-side.mjs [SITE_DIR] [--seconds S] [--turns N] [--as-gpu]
//                                              [--unlimited] [--ratios 1,2,3]
//
// A benchmark, not a test: it prints a table and asserts nothing. playwright-core comes from
// tests/web (npm ci there first).
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { chromium } = await import(path.join(here, '../../tests/web/node_modules/playwright-core/index.mjs'));
const { chromiumArgs, findChromium, Game, GameState } = await import(path.join(here, '../../tests/web/support.mjs'));
const { serve } = await import(path.join(here, '../../web/serve.mjs'));

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args.splice(at, 2)[1] : fallback;
};
const flag = (name) => {
  const at = args.indexOf(name);
  if (at >= 0) args.splice(at, 1);
  return at >= 0;
};
const seconds = Number(option('--seconds', 4));
const turns = Number(option('--turns', 3));
const ratios = option('--ratios', '1,2,3').split(',').map(Number);
const asGpu = flag('--as-gpu');
// Frames as fast as the browser can make them rather than at the screen's 60 a second, so the
// figures show what a frame costs even where both pages keep up with the screen.
const unlimited = flag('--unlimited');
const browserArgs = [...chromiumArgs, ...(unlimited ? ['--disable-gpu-vsync', '--disable-frame-rate-limit'] : [])];
const site = args[0] ?? path.join(here, '..', '..', 'build-web', 'site');

// A phone's GPU, as its WebGL names it, for the page and for any worker that asks: the page asks
// a worker of its own (made from a script in a Blob), which gets the same answer put before its
// code.
const answerAsPhone = `(() => {
  const patch = (proto) => {
    if (!proto) return;
    const get = proto.getParameter;
    proto.getParameter = function (p) {
      if (p === 0x9246 || p === 0x1F01) return 'Adreno (TM) 650';  // UNMASKED_RENDERER_WEBGL, RENDERER
      return get.call(this, p);
    };
  };
  patch(self.WebGLRenderingContext?.prototype);
  patch(self.WebGL2RenderingContext?.prototype);
})();`;
const phoneGpu = `${answerAsPhone}
(() => {
  const make = URL.createObjectURL;
  URL.createObjectURL = (blob) => make(blob instanceof Blob && /javascript/.test(blob.type)
    ? new Blob([${JSON.stringify(answerAsPhone)}, blob], { type: blob.type }) : blob);
})();`;

// Time spent inside each animation frame callback, for the game's page.
const timeCallbacks = `(() => {
  window.__callbackMs = [];
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (fn) => raf((t) => {
    const start = performance.now();
    try { fn(t); } finally { window.__callbackMs.push(performance.now() - start); }
  });
})()`;

const emptyDir = mkdtempSync(path.join(tmpdir(), 'darts-empty-webgl-'));
writeFileSync(path.join(emptyDir, 'index.html'), `<!doctype html><meta name="viewport" content="width=device-width">
<style>html,body{margin:0;height:100%;background:#1a1f26;overflow:hidden}
canvas{display:block;position:absolute;inset:0;margin:auto;width:min(100vw,133.333vh);height:min(100vh,75vw)}</style>
<canvas id="canvas"></canvas><script>
const q = new URLSearchParams(location.search);
const canvas = document.getElementById('canvas');
canvas.width = Number(q.get('w')); canvas.height = Number(q.get('h'));
const gl = canvas.getContext('webgl', { antialias: q.get('aa') === '1', depth: true });
const frame = () => { gl.clearColor(0.1, 0.12, 0.15, 1); gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT); requestAnimationFrame(frame); };
requestAnimationFrame(frame);
window.dartsReady = true; window.dartsError = null;
</script>`);

const [gameServer, emptyServer] = await Promise.all([serve(site), serve(emptyDir)]);
const gameUrl = `http://127.0.0.1:${gameServer.address().port}/`;
const emptyUrl = `http://127.0.0.1:${emptyServer.address().port}/`;

// The median gap between animation frames over `seconds`, as frames a second.
const measure = (game) => game.js(`new Promise((resolve) => {
  const stamps = [];
  window.__callbackMs = [];
  const step = (t) => {
    stamps.push(t);
    if (t - stamps[0] < ${seconds * 1000}) requestAnimationFrame(step);
    else {
      const gaps = stamps.slice(1).map((s, i) => s - stamps[i]).sort((a, b) => a - b);
      const work = (window.__callbackMs || []).slice().sort((a, b) => a - b);
      resolve({ fps: 1000 / gaps[Math.floor(gaps.length / 2)], mean: 1000 * gaps.length / (t - stamps[0]),
                workMs: work.length ? work[Math.floor(work.length / 2)] : null });
    }
  };
  requestAnimationFrame(step);
})`);

async function open(scale, url, init) {
  const browser = await chromium.launch({ executablePath: findChromium(), args: browserArgs });
  const context = await browser.newContext({ viewport: { width: 844, height: 390 }, deviceScaleFactor: scale,
                                             hasTouch: true, isMobile: true });
  for (const script of init) await context.addInitScript(script);
  const page = await context.newPage();
  const game = new Game(page, await context.newCDPSession(page));
  await page.goto(url);
  return { browser, game };
}

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const rows = [];
for (const scale of ratios) {
  const gameRuns = [], emptyRuns = [], gameMeans = [], emptyMeans = [], work = [];
  let buffer = null;
  for (let turn = 0; turn < turns; ++turn) {
    const played = await open(scale, gameUrl, asGpu ? [phoneGpu, timeCallbacks] : [timeCallbacks]);
    try {
      await played.game.ready();
      await played.game.tapButton('Play501');
      await played.game.fieldsWhen((f) => f.gameState === GameState.Aiming, 'the 501 leg');
      // A first visit keeps the site for offline play once the game is up: that is over first.
      await played.game.until('navigator.serviceWorker.controller !== null', { what: 'the site kept' });
      await played.game.js('new Promise((resolve) => setTimeout(resolve, 500))');
      buffer = await played.game.js(`(() => { const c = document.getElementById('canvas');
        return { w: c.width, h: c.height, aa: c.getContext('webgl').getContextAttributes().antialias }; })()`);
      const m = await measure(played.game);
      gameRuns.push(m.fps);
      gameMeans.push(m.mean);
      work.push(m.workMs);
    } finally {
      await played.browser.close();
    }
    const empty = await open(scale, `${emptyUrl}?w=${buffer.w}&h=${buffer.h}&aa=${buffer.aa ? 1 : 0}`, []);
    try {
      await empty.game.until('window.dartsReady === true');
      const m = await measure(empty.game);
      emptyRuns.push(m.fps);
      emptyMeans.push(m.mean);
    } finally {
      await empty.browser.close();
    }
  }
  const row = { scale, buffer, game: median(gameRuns), empty: median(emptyRuns), gameMean: median(gameMeans),
                emptyMean: median(emptyMeans), work: median(work) };
  rows.push(row);
  const list = (values) => values.map((f) => f.toFixed(1)).join(' ');
  console.log(`ratio ${scale}: buffer ${buffer.w}x${buffer.h}${buffer.aa ? ' smoothed' : ''}; game ${list(gameRuns)} fps ` +
              `(mean ${list(gameMeans)}), empty ${list(emptyRuns)} fps (mean ${list(emptyMeans)}); ` +
              `game's callback ${row.work.toFixed(2)} ms`);
}
gameServer.close();
emptyServer.close();
rmSync(emptyDir, { recursive: true, force: true });

console.log(`\nchromium, ${asGpu ? 'sized as on a phone GPU (drawn by SwiftShader)' : 'software WebGL as found'}` +
            `${unlimited ? ', frame rate unlimited' : ''}; ` +
            `frames a second over ${seconds} s from the median frame gap (the mean rate in brackets), median of ${turns} turns each`);
console.log('| pixel ratio | drawing buffer | empty WebGL page | the game (501, aiming) | game / empty (mean) | game\'s main-thread ms a frame |');
console.log('|---|---|---|---|---|---|');
for (const r of rows) {
  console.log(`| ${r.scale} | ${r.buffer.w}x${r.buffer.h}${r.buffer.aa ? ', smoothed' : ''} | ${r.empty.toFixed(1)} (${r.emptyMean.toFixed(1)}) | ` +
              `${r.game.toFixed(1)} (${r.gameMean.toFixed(1)}) | ${(100 * r.game / r.empty).toFixed(0)}% (${(100 * r.gameMean / r.emptyMean).toFixed(0)}%) | ` +
              `${r.work.toFixed(2)} |`);
}
process.exit(0);
