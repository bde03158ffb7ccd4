// The start screen's choices in a real browser: a finger picks the computer's level, a leg
// against that level starts and both players throw, and the page remembers the level after a
// reload (the browser's local storage).
//
//   DARTS_WEB_DIR: the web site (build-web/site).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, start } from './support.mjs';

test('a chosen level plays the leg and is remembered', async (t) => {
  const { browser, url: site } = await start(t);

  const { page, game } = await openPage(browser, { viewport: { width: 800, height: 600 }, hasTouch: true, isMobile: true });
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  const url = `${site}index.html`;
  await page.goto(url);
  await page.waitForFunction(() => window.dartsReady === true, null, { timeout: 30000 });

  const state = () => page.evaluate(() => window.dartsState());
  // `check` runs in the page, so it sees only the fields: pass anything else in its text.
  const fieldsWhen = async (check, timeout = 10000) => {
    // As a function, not a string: the site's policy lets the page evaluate no string as script.
    await page.waitForFunction(new Function(`return (${check})(window.dartsState().fields);`), null, { timeout });
    return (await state()).fields;
  };
  const box = await page.locator('#canvas').boundingBox();
  const touch = (x, y) => page.touchscreen.tap(box.x + x / 800 * box.width, box.y + y / 600 * box.height);

  let s = await state();
  assert.equal(s.fields.computerLevel, 9, 'a first visit plays the strongest computer');
  assert.ok(s.gui.some((item) => item.button === 'Level9'), 'the level is on the start screen');

  await game.tapButton('Level9');  // the champion -> 1
  await fieldsWhen((f) => f.computerLevel === 1);
  s = await state();
  assert.ok(s.gui.some((item) => item.button === 'Level1'), 'the choice shows its new value');

  await game.tapButton('Play501');
  await fieldsWhen((f) => f.gameState === 0 && f.playerOneRemaining === 501);
  for (let dart = 1; dart <= 3; ++dart) {
    await touch(400, 127);  // treble 20
    await fieldsWhen((f) => f.gameState === 1);
    await touch(400, 300);
    await fieldsWhen((f) => f.gameState === 2);
    await touch(400, 300);
    await fieldsWhen((f) => f.gameState !== 2);
    if (dart < 3) await fieldsWhen(`(f) => f.dartNumber === ${dart + 1} && f.gameState === 0`);
  }
  // Then the level 1 computer throws its first dart by itself.
  const f = await fieldsWhen((f) => f.currentPlayer === 2 && (f.dartNumber >= 2 || f.gameState === 4), 20000);
  assert.equal(f.computerLevel, 1);

  await page.reload();
  await page.waitForFunction(() => window.dartsReady === true, null, { timeout: 30000 });
  s = await state();
  assert.equal(s.fields.computerLevel, 1, 'the level is kept after a reload');
  assert.equal(s.fields.gameState, -1);
  assert.deepEqual(problems, [], 'the page raised no errors');

  if (process.env.DARTS_WEB_SCREENSHOT) await page.screenshot({ path: process.env.DARTS_WEB_SCREENSHOT });
});
