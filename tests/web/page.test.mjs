// The page around the game: a phone held upright, the drawing size under software WebGL, offline
// play from the service worker and a new build replacing its cache, the messages when something
// the game needs is missing, the keyboard on a desktop browser, and a game that stands still
// while its page is hidden.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { Game, GameState, openPage, phoneLandscape, phonePortrait, siteDir, start } from './support.mjs';

const visibleExpression = (id) =>
  `(() => { const e = document.getElementById('${id}'); return !!e && getComputedStyle(e).display !== 'none' && !e.hidden; })()`;
const visible = (game, id) => game.js(visibleExpression(id));

// One dart by touch: aim at treble 20, stop both gauges at their centres, and see it land.
async function throwOneDart(game) {
  await game.throwDart('T20');
  return game.fieldsWhen((f) => f.gameState !== GameState.Flight, 'the dart to land');
}

test('held upright the page asks to turn the phone; turned sideways the game plays', async (t) => {
  const { browser, url } = await start(t);
  const { page, problems, game } = await openPage(browser, phonePortrait);
  await page.goto(url);
  await game.ready();
  assert.equal(await visible(game, 'rotate'), true, 'the overlay shows');
  assert.match(await game.js("document.getElementById('rotate').textContent"), /turn your phone sideways/);
  await page.touchscreen.tap(195, 600);  // on the overlay, over where a start button lies
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal((await game.fields()).gameState, GameState.Selecting, 'a touch on the overlay is not a game touch');

  await page.setViewportSize(phoneLandscape.viewport);
  await game.until("getComputedStyle(document.getElementById('rotate')).display === 'none'", { what: 'the overlay to go' });
  await game.tapButton('Play301');
  await game.fieldsWhen((f) => f.gameState === GameState.Aiming, 'the 301 leg');
  const f = await throwOneDart(game);
  assert.ok(f.dartNumber === 2 || f.gameState !== GameState.Aiming, 'the dart was thrown');
  assert.deepEqual(problems, []);
});

// The browser tests' chromium draws WebGL with SwiftShader, on the processor: a phone's device
// pixels and four samples a pixel would cost it several times as long a frame. At 1.75 device
// pixels a CSS pixel a GPU would get both.
test('under software WebGL the game draws one pixel per CSS pixel without smoothed edges', async (t) => {
  const { browser, url } = await start(t);
  const { page, problems, game } = await openPage(browser, { ...phoneLandscape, deviceScaleFactor: 1.75 });
  await page.goto(url);
  await game.ready();
  const buffer = () => game.js(`(() => {
    const canvas = document.getElementById('canvas'), box = canvas.getBoundingClientRect();
    return { width: canvas.width, height: canvas.height, cssWidth: Math.round(box.width), cssHeight: Math.round(box.height),
             smoothed: canvas.getContext('webgl').getContextAttributes().antialias };
  })()`);
  const first = await buffer();
  assert.equal(first.smoothed, false, 'no smoothed edges');
  assert.deepEqual([first.width, first.height], [first.cssWidth, first.cssHeight], 'one device pixel per CSS pixel');
  assert.ok(first.width > 300, `the game fills the screen: ${first.width}x${first.height}`);
  // Played on, and on a larger screen, it keeps to one.
  await page.setViewportSize({ width: 1024, height: 600 });
  await game.tapButton('Play301');
  await game.fieldsWhen((f) => f.gameState === GameState.Aiming, 'the 301 leg');
  const played = await buffer();
  assert.deepEqual([played.width, played.height], [played.cssWidth, played.cssHeight], 'still one device pixel per CSS pixel');
  assert.ok(played.width > first.width, 'the drawing buffer followed the page');
  assert.deepEqual(problems, []);
});

test('after one visit the game loads and plays with the network off', async (t) => {
  const { browser, url } = await start(t);
  const { context, page, problems, game } = await openPage(browser, phoneLandscape);
  await page.goto(url);
  await game.ready();
  const cache = await game.js('navigator.serviceWorker.ready.then(() => caches.keys()).then((k) => k.join())');
  assert.match(cache, /^darts-[0-9a-f]{10}$/, 'one cache, named after the build');

  await context.setOffline(true);
  await page.reload();
  await game.ready();
  await game.tapButton('Play501');
  const f = await game.fieldsWhen((g) => g.gameState === GameState.Aiming, 'the 501 leg');
  assert.equal(f.playerOneRemaining, 501);
  await throwOneDart(game);
  assert.deepEqual(problems, []);
});

test('a new build replaces the kept copy of the old one', async (t) => {
  const dir = mkdtempSync(path.join(tmpdir(), 'darts-site-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  cpSync(siteDir, dir, { recursive: true });
  const { browser, url } = await start(t, { dir });
  const { page, game } = await openPage(browser, phoneLandscape);
  await page.goto(url);
  await game.ready();
  const old = await game.js('navigator.serviceWorker.ready.then(() => caches.keys()).then((k) => k.join())');

  // The next build: its worker names a cache of its own (the site builder derives it from the files).
  const worker = readFileSync(path.join(dir, 'sw.js'), 'utf8');
  assert.ok(worker.includes(old), 'the worker names its cache');
  writeFileSync(path.join(dir, 'sw.js'), worker.replace(old, 'darts-0123456789'));
  rmSync(path.join(dir, 'sw.js.gz'), { force: true });
  rmSync(path.join(dir, 'sw.js.br'), { force: true });
  // The visit that finds it keeps the new build beside the old one; the next one drops the old.
  await page.reload();
  await game.ready();
  await game.until('window.dartsUpdateReady === true', { what: 'the new build to be kept and the page told' });
  assert.ok((await game.js('caches.keys()')).includes('darts-0123456789'), 'the new build has its cache');
  await page.reload();
  await game.ready();
  await game.until("caches.keys().then((k) => k.join() === 'darts-0123456789')", { what: 'the old cache to be replaced' });
});

const failures = [
  { name: 'darts.wasm cannot be fetched', block: /darts\.[0-9a-f]+\.wasm$/, says: /darts\.wasm/ },
  { name: 'darts.data cannot be fetched', block: /darts\.[0-9a-f]+\.data$/, says: /darts\.data/ },
  { name: 'the browser has no WebGL', browserArgs: ['--disable-webgl', '--disable-3d-apis'], says: /WebGL/ },
];
for (const failure of failures) {
  test(`when ${failure.name}, the page says so and the game never reports ready`, async (t) => {
    const { browser, url } = await start(t, { browserArgs: failure.browserArgs ?? [] });
    const { page, game } = await openPage(browser, phoneLandscape);
    if (failure.block) await page.route(failure.block, (route) => route.abort('connectionrefused'));
    await page.goto(url);
    const what = await game.until('window.dartsError', { timeout: 20000, what: 'the failure to be reported' });
    assert.match(what, failure.says);
    assert.equal(await visible(game, 'failure'), true, 'the failure message shows');
    assert.equal(await visible(game, 'loading'), false, 'the loading bar is gone');
    const shown = await game.js("document.getElementById('failure').innerText");
    assert.ok(shown.includes(what), `the message on the screen tells what failed: ${shown}`);
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await game.js('window.dartsReady'), false);
  });
}

test('on a desktop browser the keyboard plays, and a hidden page stands still and silent', async (t) => {
  const { browser, url } = await start(t);
  const { page, problems, game } = await openPage(browser, { viewport: { width: 1024, height: 768 } });
  await page.goto(url);
  await game.ready();
  assert.ok((await game.js("document.getElementById('canvas').getAttribute('aria-label')")).length > 20,
            'the canvas has an accessible name');

  // Tab reaches the start buttons in turn, Enter presses the one with the focus ring.
  await page.keyboard.press('Tab');
  await game.until(`(${visibleExpression('focus')})`, { what: 'a focus ring where Tab went' });
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  let f = await game.fieldsWhen((g) => g.gameState === GameState.Aiming, 'a leg started from the keyboard');
  assert.equal(f.playerOneRemaining, 501, 'the second button is 501');
  await game.until(`!(${visibleExpression('focus')})`, { what: 'the focus ring to go with the buttons' });

  // The arrow keys move the aim reticule over the board, with no mouse at all: up to the
  // treble 20 (world point 0, 0.606: the treble ring is 99-107 mm out of the double ring's 170).
  const reticule = async () => (await game.state()).objects.find((o) => o.name === 'AimReticule').position;
  const before = await reticule();
  const steer = async (axis, goal, less, more) => {
    for (let tries = 0; tries < 400; ++tries) {
      const off = (await reticule())[axis] - goal;
      if (Math.abs(off) < 0.012) return;
      const key = off > 0 ? less : more;
      if (Math.abs(off) > 0.08) {
        await page.keyboard.down(key);
        await new Promise((resolve) => setTimeout(resolve, 60));
        await page.keyboard.up(key);
      } else {
        await page.keyboard.press(key);
      }
      // Under load a frame can take longer than any fixed wait: read the reticule only once
      // the game has taken the keys, or the last nudge lands after the aim is read.
      await game.framesPass();
    }
    assert.fail(`the reticule did not reach ${goal} on ${axis} (at ${(await reticule())[axis]})`);
  };
  await steer(1, 0.606, 'ArrowDown', 'ArrowUp');
  await steer(0, 0, 'ArrowLeft', 'ArrowRight');
  const aimed = await reticule();
  assert.ok(Math.hypot(aimed[0] - before[0], aimed[1] - before[1]) > 0.1, 'the arrow keys moved the reticule');
  assert.equal((await game.fields()).gameState, GameState.Aiming, 'moving the pointer throws nothing');

  // Space aims where the reticule is, stops the sideways gauge, then the up-and-down one.
  await page.keyboard.press('Space');
  await game.fieldsWhen((g) => g.gameState === GameState.HorizontalGauge, 'the sideways gauge after Space');
  assert.deepEqual((await reticule()).slice(0, 2).map((v) => v.toFixed(3)), aimed.slice(0, 2).map((v) => v.toFixed(3)),
                   'the aim is where the reticule was');
  for (const [field, state] of [['horizontalAim', GameState.HorizontalGauge], ['verticalAim', GameState.VerticalGauge]]) {
    const end = Date.now() + 10000;
    while (Math.abs((await game.fields())[field] - 0.25) >= 0.03 && Date.now() < end);
    await page.keyboard.press('Space');
    await game.fieldsWhen((g) => g.gameState !== state, `the ${field} gauge stopped by Space`);
  }
  f = await game.fieldsWhen((g) => g.gameState !== GameState.Flight && g.gameState !== GameState.VerticalGauge,
                            'the dart to land');
  assert.equal(f.dartScore / f.dartMultiplier, 20, `the dart went into the 20 (scored ${f.dartScore})`);
  await game.until("window.dartsAudio() === 'running'", { timeout: 5000, what: 'sound after the key presses' });

  // Hidden, no frames run and the sound is suspended; shown again, both go on.
  const setHidden = (hidden) => game.js(`(() => {
    Object.defineProperty(document, 'hidden', { value: ${hidden}, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: '${hidden ? 'hidden' : 'visible'}', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  })()`);
  await setHidden(true);
  await new Promise((resolve) => setTimeout(resolve, 100));
  const frameThen = (await game.state()).frame;
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal((await game.state()).frame, frameThen, 'no frames while hidden');
  await game.until("window.dartsAudio() === 'suspended'", { timeout: 3000, what: 'the sound to stop while hidden' });
  await setHidden(false);
  await game.until(`window.dartsState().frame > ${frameThen + 5}`, { what: 'frames again once shown' });
  await game.until("window.dartsAudio() === 'running'", { timeout: 3000, what: 'the sound again once shown' });
  assert.deepEqual(problems, []);
});
