// A practice game played by touch in a real browser, a phone held sideways: the start screen's
// Practice button and menu, the same three-tap throw, and the score kept in the page's local
// storage and read back after a reload.
//
//   DARTS_WEB_DIR: the web site (build-web/site).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { GameState, openPage, phoneLandscape, start } from './support.mjs';

const practiceKey = 'darts.practice-records.txt';

test('twenty-seven played by touch keeps its score in local storage', async (t) => {
  const { browser, url } = await start(t);
  const { page, problems, game } = await openPage(browser, phoneLandscape);
  await page.goto(url);
  await game.ready();

  await game.tapButton('Practice');
  await game.until("window.dartsState().gui.some((g) => g.text === 'TWENTY-SEVEN')", { what: 'the practice menu' });
  // The third game of the menu.
  const s = await game.state();
  assert.equal(s.gui.filter((g) => g.button === 'PracticeItem').length, 5, 'five practice games on the menu');
  await game.tapButton('PracticeItem:3');
  await game.fieldsWhen((f) => f.gameState === GameState.Aiming, 'the first dart in hand');
  assert.equal((await game.state()).practice.game, 'twenty-seven');

  // Every dart at the bull, near the centre of the gauges: never a double of the round, so five
  // rounds of misses take 27 below zero.
  const darts = await game.throwUntil((st) => st.practice.finished, () => 'D25', { limitMs: 200000, what: 'twenty-seven' });
  const st = await game.state();
  assert.equal(darts, 15);
  assert.equal(st.practice.players[0].summary.score, -3);
  assert.ok(st.gui.some((g) => g.text === '-3 POINTS'), 'the summary shows the score');
  assert.equal(await page.evaluate((k) => window.localStorage.getItem(k), practiceKey),
               'darts practice records 2\nprofile PLAYER 1\ntwenty-seven:bull 1 -3 -3\n');  // the form with its bull round

  await page.reload();
  await game.ready();
  await game.tapButton('Practice');
  await game.until("window.dartsState().gui.some((g) => g.text === 'BEST -3')", { what: 'the best on the menu' });
  assert.equal((await game.state()).practice.records['twenty-seven:bull'].best, -3, 'read back after a reload');
  assert.deepEqual(problems, [], 'the page raised no errors');
});
