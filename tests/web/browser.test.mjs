// The browser build in a real browser: Debian's chromium, driven by playwright-core, loads the
// page from a local server, and a finger on the touch screen starts a 501 leg and throws a dart.
// The game's state is read through the page's dartsState(), the headless driver's state line.
//
//   DARTS_WEB_DIR: the folder with index.html, darts.js, darts.wasm and darts.data.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from '../../web/serve.mjs';

const webDir = process.env.DARTS_WEB_DIR;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* not this one */ }
  }
  return null;
}

test('a touch starts a 501 leg and three touches throw a dart', async (t) => {
  assert.ok(webDir && existsSync(path.join(webDir, 'darts.js')), `no browser build in ${webDir}`);
  const executablePath = findChromium();
  assert.ok(executablePath, 'chromium is not on PATH');

  const server = await serve(webDir);
  const browser = await chromium.launch({
    executablePath,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  t.after(async () => { await browser.close(); server.close(); });

  const context = await browser.newContext({ viewport: { width: 800, height: 600 }, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  await page.waitForFunction(() => window.dartsReady === true, null, { timeout: 30000 });

  const state = () => page.evaluate(() => window.dartsState());
  const fieldsWhen = async (check) => {
    await page.waitForFunction(`(${check.toString()})(window.dartsState().fields)`, null, { timeout: 10000 });
    return (await state()).fields;
  };

  let s = await state();
  assert.equal(s.fields.gameState, -1, 'the game opens on the start screen');
  // The two game buttons (the row of match options above them has its own test).
  assert.deepEqual(s.gui.filter((item) => item.button && item.button.startsWith('Play')).map((item) => item.button),
                   ['Play301', 'Play501']);

  // Touch points from the game's 800x600 layout (origin top left) to the canvas on the page.
  const box = await page.locator('#canvas').boundingBox();
  const touch = (x, y) => page.touchscreen.tap(box.x + x / 800 * box.width, box.y + y / 600 * box.height);

  await touch(407, 526);  // the 501 button
  let f = await fieldsWhen((f) => f.gameState === 0);
  assert.deepEqual([f.playerOneRemaining, f.playerTwoRemaining, f.playerOneTurnStart, f.playerTwoTurnStart], [501, 501, 501, 501]);
  s = await state();
  assert.ok(!s.gui.some((item) => item.button), 'the start buttons are gone');

  // The treble 20 as the computer's aim table places it on the 800x600 screen: (400, 473)
  // with the origin at the bottom left, so 127 from the top.
  await touch(400, 127);
  await fieldsWhen((f) => f.gameState === 1);
  await touch(400, 300);  // stops the sideways gauge
  await fieldsWhen((f) => f.gameState === 2);
  await touch(400, 300);  // stops the up-and-down gauge: the dart flies
  f = await fieldsWhen((f) => f.gameState !== 2);
  assert.ok([3, 0, 5].includes(f.gameState), `after the release the dart flies (state ${f.gameState})`);
  // Once it lands, the next dart is in hand and the first is off the throw point.
  f = await fieldsWhen((f) => f.dartNumber === 2 && f.gameState === 0);
  s = await state();
  const where = (name) => s.objects.find((o) => o.name === name).position;
  assert.notDeepEqual(where('PlayerOneDart1'), where('Toe'), 'the thrown dart left the throw point');
  assert.deepEqual(where('PlayerOneDart2'), where('Toe'), 'the second dart is in hand');
  assert.deepEqual(problems, [], 'the page raised no errors');

  if (process.env.DARTS_WEB_SCREENSHOT) await page.screenshot({ path: process.env.DARTS_WEB_SCREENSHOT });
});
