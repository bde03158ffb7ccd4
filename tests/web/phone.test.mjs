// A phone held sideways (844x390 CSS pixels, device scale 3, touch only) plays a whole 301 leg
// by touch, aiming through the computer's aim table; the first turn's gauges are stopped by taps
// in the margin beside the game, the rest at their centres; its sound starts from the touches
// alone; Play again leads to a new leg.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Game, GameState, openPage, phoneLandscape, start } from './support.mjs';

test('a phone held sideways plays a 301 leg by touch to a winner, with sound, and plays again', async (t) => {
  const { browser, url } = await start(t);
  const { page, problems, game } = await openPage(browser, phoneLandscape);
  await page.goto(url);
  await game.ready();

  const box = await game.canvasBox();
  assert.ok(Math.abs(box.height - 390) < 1, `the game fills the height (${box.height} of 390)`);
  assert.ok(Math.abs(box.width - 520) < 1, `and keeps its 4:3 shape (${box.width})`);
  assert.equal(await game.js("getComputedStyle(document.getElementById('rotate')).display"), 'none',
               'held sideways, no overlay asks to turn the phone');
  assert.equal(await game.js('window.dartsAudio()'), 'suspended', 'no sound before the first touch');

  let s = await game.state();
  assert.equal(s.fields.gameState, GameState.Selecting);
  await game.tapButton('Play301');
  let f = await game.fieldsWhen((g) => g.gameState === GameState.Aiming, 'the 301 leg');
  assert.deepEqual([f.playerOneRemaining, f.playerTwoRemaining], [301, 301]);
  await game.until("window.dartsAudio() === 'running'", { timeout: 5000, what: 'the sound to start after a touch' });

  let announced = false;
  const darts = await game.throwUntil((st) => st.fields.gameState === GameState.LegOver,
                                      (g) => Game.chooseTarget(g.playerOneRemaining), {
    what: 'the leg',
    byTouch: (thrown) => thrown < 3,
    after: async () => {
      if (announced) return;
      // Once the first dart has landed, a screen reader hears what it did and both counts.
      const landed = await game.fieldsWhen((g) => g.gameState !== GameState.Flight, 'the first landing');
      const said = await game.until("document.getElementById('announce').textContent");
      assert.match(said, /^You: .+\. You \d+, computer \d+\.$/);
      assert.ok(said.endsWith(`You ${landed.playerOneRemaining}, computer ${landed.playerTwoRemaining}.`), said);
      announced = true;
    },
  });
  f = await game.fields();
  assert.ok(f.winner === 1 || f.winner === 2, `the leg has a winner (${f.winner})`);
  assert.equal(f.winner === 1 ? f.playerOneRemaining : f.playerTwoRemaining, 0, 'the winner checked out to zero');
  assert.ok(darts >= 3, `the touch player threw (${darts} darts)`);
  t.diagnostic(`leg won by player ${f.winner}; ${darts} darts thrown by touch`);

  await game.tapButton('PlayAgain');
  await game.fieldsWhen((g) => g.gameState === GameState.Selecting, 'the start screen again');
  await game.tapButton('Play501');
  f = await game.fieldsWhen((g) => g.gameState === GameState.Aiming, 'the new 501 leg');
  assert.deepEqual([f.playerOneRemaining, f.playerTwoRemaining, f.playerOneTurnStart, f.playerTwoTurnStart],
                   [501, 501, 501, 501]);
  s = await game.state();
  assert.ok(!s.gui.some((item) => item.button), 'the start buttons are gone');
  await game.throwDart('T20');
  f = await game.fieldsWhen((g) => g.dartNumber === 2 && g.gameState === GameState.Aiming, 'the second dart in hand');
  s = await game.state();
  const where = (name) => s.objects.find((o) => o.name === name).position;
  assert.notDeepEqual(where('PlayerOneDart1'), where('Toe'), 'the thrown dart left the throw point');
  assert.deepEqual(where('PlayerOneDart2'), where('Toe'), 'the second dart is in hand');

  assert.equal(await game.js('window.dartsAudio()'), 'running', 'the sound still plays');
  assert.equal(await game.js('navigator.userActivation.hasBeenActive'), true, 'the touches activated the page');
  assert.deepEqual(problems, [], 'no console error, exception or failed request');
  if (process.env.DARTS_WEB_SCREENSHOT) await page.screenshot({ path: process.env.DARTS_WEB_SCREENSHOT });
});
