// The players' lifetime statistics in a real browser: a record from before profiles read from the
// page's local storage at start-up into the first profile's 501 figures, shown by the start
// screen's Stats button, a reset kept there too, and the profile named in the settings.
//
//   DARTS_WEB_DIR: the web site (build-web/site).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, start } from './support.mjs';

const key = 'darts.lifetime-stats.txt';
const kept = 'darts lifetime statistics 1\nlegsPlayed 12\nlegsWon 7\nbestLeg 15\ndarts 250\npoints 5100\n' +
             'highestCheckout 121\noneEighties 2\n';

test('lifetime statistics come from local storage and a reset is kept there', async (t) => {
  const { browser, url: site } = await start(t);

  const { page, game } = await openPage(browser, { viewport: { width: 800, height: 600 }, hasTouch: true, isMobile: true });
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  const url = `${site}index.html`;
  const ready = () => page.waitForFunction(() => window.dartsReady === true, null, { timeout: 30000 });
  const state = () => page.evaluate(() => window.dartsState());

  await page.goto(url);
  await ready();
  assert.equal((await state()).lifetime.legsPlayed, 0, 'a first visit has fresh numbers');
  await page.evaluate(([k, v]) => window.localStorage.setItem(k, v), [key, kept]);
  await page.reload();
  await ready();
  let s = await state();
  assert.equal(s.lifetime.legsPlayed, 12);
  assert.equal(s.lifetime.highestCheckout, 121);
  assert.equal(s.lifetime.warning, '');

  await game.tapButton('Stats');
  await page.waitForFunction(() => window.dartsState().gui.some((g) => g.text === 'LIFETIME STATISTICS'));
  s = await state();
  for (const text of ['Legs played', '12', 'Highest checkout', '121'])
    assert.ok(s.gui.some((g) => g.text === text), `${text} is on the panel`);

  assert.equal(s.lifetime.profile, 'PLAYER 1');
  assert.equal(s.lifetime.game, 501, 'the old numbers are the first profile\'s 501 figures');

  await game.tapButton('StatsReset');
  await page.waitForFunction(() => window.dartsState().lifetime.legsPlayed === 0);
  const stored = await page.evaluate((k) => window.localStorage.getItem(k), key);
  assert.match(stored, /^darts lifetime statistics 2\nprofile 501 PLAYER 1\nlegsPlayed 0\n/);

  await page.reload();
  await ready();
  assert.equal((await state()).lifetime.legsPlayed, 0, 'the reset is kept after a reload');

  // A profile named in the settings shows its own figures, with its latest legs' averages.
  const ann = 'darts lifetime statistics 2\nprofile 501 ANN\nlegsPlayed 2\nlegsWon 1\nbestLeg 21\ndarts 48\n' +
              'points 1002\nfirstNineDarts 18\nfirstNinePoints 480\nhighestCheckout 40\noneEighties 0\n' +
              'doubleDarts 5\ndoublesHit 1\ndouble D20 5 1\nrecent 5820 6710\n';
  await page.evaluate(([k, v]) => {
    window.localStorage.setItem(k, v);
    window.localStorage.setItem('darts.settings.json', JSON.stringify({ profile: 'ANN' }));
  }, [key, ann]);
  await page.reload();
  await ready();
  await game.tapButton('Stats');
  await page.waitForFunction(() => window.dartsState().gui.some((g) => g.text === 'ANN'));
  s = await state();
  assert.equal(s.lifetime.profile, 'ANN');
  assert.deepEqual(s.lifetime.recent, [58.2, 67.1]);
  assert.equal(s.lifetime.doubles.D20.darts, 5);
  assert.ok(s.gui.some((g) => g.text === 'LATEST 67.10'), 'the chart names the latest leg');
  assert.deepEqual(problems, [], 'the page raised no errors');
});
