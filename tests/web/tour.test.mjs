// A tour match played by touch in a real browser, a phone held sideways: the start screen's Tour
// button and ladder, a whole match against the first opponent, and the progress kept in the
// page's local storage and read back after a reload.
//
//   DARTS_WEB_DIR: the web site (build-web/site).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Game, GameState, openPage, phoneLandscape, start } from './support.mjs';

const tourKey = 'darts.tour.txt';

test('a tour match played by touch is kept in local storage', async (t) => {
  const { browser, url } = await start(t);
  const { page, problems, game } = await openPage(browser, phoneLandscape);
  await page.goto(url);
  await game.ready();

  await game.tapButton('Tour');
  await game.until("window.dartsState().gui.some((g) => g.text === 'NEXT: DENNIS PUGH, PUB BEGINNER')",
                   { what: 'the ladder' });
  await game.tapButton('TourPlay');
  let f = await game.fieldsWhen((g) => g.gameState === GameState.Aiming, 'the tour match');
  assert.equal(f.computerLevel, 1, 'the pub beginner throws at level 1');
  assert.equal((await game.state()).tour.opponent, 0);

  await game.throwUntil((st) => st.fields.gameState === GameState.LegOver,
                        (g) => Game.chooseTarget(g.playerOneRemaining), { what: 'the match' });
  f = await game.fields();
  const won = f.winner === 1;
  t.diagnostic(`the match against Dennis Pugh was ${won ? 'won' : 'lost'}`);
  await game.until(`window.localStorage.getItem('${tourKey}') !== null`, { what: 'the tour record' });
  assert.equal(await page.evaluate((k) => window.localStorage.getItem(k), tourKey),
               `darts tour 1\n${won ? 1 : 0} PLAYER 1\n`);

  await game.tapButton('PlayAgain');
  await game.fieldsWhen((g) => g.gameState === GameState.Selecting, 'the start screen again');
  await page.reload();
  await game.ready();
  await game.tapButton('Tour');
  const next = won ? 'NEXT: MAGGIE LOWE, PUB REGULAR' : 'NEXT: DENNIS PUGH, PUB BEGINNER';
  await game.until(`window.dartsState().gui.some((g) => g.text === '${next}')`, { what: 'the ladder after a reload' });
  assert.equal((await game.state()).tour.beaten, won ? 1 : 0, 'the progress is read back after a reload');
  assert.deepEqual(problems, [], 'the page raised no errors');
});
