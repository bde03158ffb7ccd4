// The browser build's frame rate in each browser engine Debian ships (chromium, Firefox ESR,
// WebKitGTK; all with software WebGL here), against an empty WebGL page of the same drawing
// buffer, at device pixel ratios 1, 2 and 3: a phone held sideways (844x390 CSS pixels), a 501
// leg started and the board on the screen. The empty page clears its canvas every frame, with
// the game's buffer size (the CSS size times the pixel ratio, at most 3, and 1 under software
// WebGL) and smoothing (only below 2, and none under software WebGL), so the difference is what
// the game itself costs.
//
//   node bench/web/engines-frame-rate.mjs [SITE_DIR] [--seconds S] [--engines chromium,firefox,webkit]
//
// A benchmark, not a test: it prints a table and asserts nothing. It uses the browser tests'
// drivers (tests/web: npm ci there first); Firefox and WebKitGTK run on a virtual display.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { missing, openTab } = await import(path.join(here, '../../tests/web/engines.mjs'));
const { Game, GameState } = await import(path.join(here, '../../tests/web/support.mjs'));
const { serve } = await import(path.join(here, '../../web/serve.mjs'));

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args.splice(at, 2)[1] : fallback;
};
const seconds = Number(option('--seconds', 4));
const engines = option('--engines', 'chromium,firefox,webkit').split(',');
const site = args[0] ?? path.join(here, '..', '..', 'build-web', 'site');

const emptyDir = mkdtempSync(path.join(tmpdir(), 'darts-empty-webgl-'));
writeFileSync(path.join(emptyDir, 'index.html'), `<!doctype html><meta name="viewport" content="width=device-width">
<style>html,body{margin:0;height:100%;background:#1a1f26;overflow:hidden}
canvas{display:block;position:absolute;inset:0;margin:auto;width:min(100vw,133.333vh);height:min(100vh,75vw)}</style>
<canvas id="canvas"></canvas><script>
const canvas = document.getElementById('canvas');
const probe = document.createElement('canvas').getContext('webgl');
const info = probe && probe.getExtension('WEBGL_debug_renderer_info');
const renderer = probe ? String(probe.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : probe.RENDERER)) : '';
const software = /swiftshader|llvmpipe|softpipe|software|basic render driver/i.test(renderer);
const ratio = Math.min(devicePixelRatio, software ? 1 : 3);
const r = canvas.getBoundingClientRect();
canvas.width = Math.round(r.width * ratio); canvas.height = Math.round(r.height * ratio);
const gl = canvas.getContext('webgl', { antialias: !software && devicePixelRatio < 2, depth: true });
const frame = (t) => { gl.clearColor(0.1, 0.12, 0.15, 1); gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT); requestAnimationFrame(frame); };
requestAnimationFrame(frame);
window.dartsReady = true; window.dartsError = null;
</script>`);

const [gameServer, emptyServer] = await Promise.all([serve(site), serve(emptyDir)]);
const gameUrl = `http://127.0.0.1:${gameServer.address().port}/`;
const emptyUrl = `http://127.0.0.1:${emptyServer.address().port}/`;

// Frames a second over `seconds`, from the animation frames' own time stamps: the median gap.
const measure = (tab) => tab.js(`new Promise((resolve) => {
  const stamps = [];
  const step = (t) => {
    stamps.push(t);
    if (t - stamps[0] < ${seconds * 1000}) requestAnimationFrame(step);
    else {
      const gaps = stamps.slice(1).map((s, i) => s - stamps[i]).sort((a, b) => a - b);
      resolve({ fps: 1000 / gaps[Math.floor(gaps.length / 2)], mean: 1000 * gaps.length / (t - stamps[0]),
                buffer: [document.getElementById('canvas').width, document.getElementById('canvas').height] });
    }
  };
  requestAnimationFrame(step);
})`);

const rows = [];
for (const engine of engines) {
  const why = missing(engine);
  if (why) {
    console.log(`${engine}: left out: ${why}`);
    continue;
  }
  for (const scale of [1, 2, 3]) {
    const tab = await openTab(null, engine, { scale });
    try {
      await tab.setViewport(844, 390);
      const game = new Game(tab);
      await tab.goto(emptyUrl);
      await game.until('window.dartsReady === true');
      const empty = await measure(tab);
      await tab.goto(gameUrl);
      await game.ready();
      await game.tapButton('Play501');
      await game.fieldsWhen((f) => f.gameState === GameState.Aiming, 'the 501 leg');
      const played = await measure(tab);
      const ratio = await tab.js('devicePixelRatio');
      rows.push({ engine, scale, ratio, empty, played });
      console.log(`${engine} at ${scale}x (devicePixelRatio ${ratio}): empty ${empty.fps.toFixed(0)} fps, game ${played.fps.toFixed(0)} fps, ` +
                  `buffer ${played.buffer.join('x')}`);
    } finally {
      await tab.close();
    }
  }
}
gameServer.close();
emptyServer.close();
rmSync(emptyDir, { recursive: true, force: true });

console.log(`\nframes a second (median frame gap over ${seconds} s; mean rate in brackets), phone 844x390 sideways`);
console.log('| engine | pixel ratio | drawing buffer | empty WebGL page | the game (501 leg, aiming) |');
console.log('|---|---|---|---|---|');
for (const r of rows) {
  console.log(`| ${r.engine} | ${r.scale}${r.ratio !== r.scale ? ` (page saw ${r.ratio})` : ''} | ${r.played.buffer.join('x')} | ` +
              `${r.empty.fps.toFixed(0)} (${r.empty.mean.toFixed(0)}) | ${r.played.fps.toFixed(0)} (${r.played.mean.toFixed(0)}) |`);
}
process.exit(0);
