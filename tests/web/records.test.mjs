// The records the browser keeps in the page's local storage, against what the storage may hold:
// an unreadable record kept aside once however often the page loads (and never when there is no
// room for the copy: then the player is asked whether to clear it), a record holding a NUL kept whole, a full storage said on the screen with
// the leg kept in play until there is room.
//
//   DARTS_WEB_DIR: the web site (build-web/site).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, start } from './support.mjs';

const lifetimeKey = 'darts.lifetime-stats.txt';
const noticeLines = (s) => s.gui.filter((g) => g.text !== undefined && g.rect[1] >= 558).map((g) => g.text);
const keys = (page) => page.evaluate(() => Object.keys(window.localStorage).sort());

async function openGame(t) {
  const { browser, url } = await start(t);
  const { page, problems, game } = await openPage(browser, { viewport: { width: 800, height: 600 }, hasTouch: true,
    isMobile: true });
  const load = async () => {
    await page.goto(`${url}index.html`);
    await page.waitForFunction(() => window.dartsReady === true, null, { timeout: 30000 });
    return page.evaluate(() => window.dartsState());
  };
  return { page, problems, game, load };
}

// Fills the storage to within `room` characters of its limit with keys of its own.
async function fill(page, room) {
  await page.evaluate((leave) => {
    const names = [];
    for (let size = 1 << 20; size >= 1;) {
      try {
        window.localStorage.setItem(`filler${names.length}`, 'x'.repeat(size));
        names.push(`filler${names.length}`);
      } catch {
        size >>= 1;
      }
    }
    // Then room for `leave` characters made again.
    const name = names.find((n) => window.localStorage.getItem(n).length >= leave);
    window.localStorage.setItem(name, window.localStorage.getItem(name).slice(leave));
  }, room);
}

test('an unreadable record is kept aside once, however often the page loads', async (t) => {
  const { page, load } = await openGame(t);
  await load();
  let s;
  for (const [key, text, said] of [[lifetimeKey, 'not a record\n', 'THE LIFETIME STATISTICS START AFRESH'],
    ['darts.settings.json', '{"level": "x"}', 'THE SETTINGS START FROM THE DEFAULTS']]) {
    await page.evaluate(([k, v]) => window.localStorage.setItem(k, v), [key, text]);
    s = await load();
    assert.equal(noticeLines(s)[0], said, 'the player is told on the screen');
    assert.match(noticeLines(s)[1], /the record is kept as /);
    for (let again = 0; again < 4; ++again) s = await load();
  }
  const all = await keys(page);
  assert.equal(all.filter((k) => k.startsWith(`${lifetimeKey}.unreadable-`)).length, 1, all.join(' '));
  assert.equal(all.filter((k) => k.startsWith('darts.settings.json.unreadable-')).length, 1, all.join(' '));
  assert.deepEqual(noticeLines(s), [], 'nothing more to say once the record is kept aside');
  const aside = all.find((k) => k.startsWith(`${lifetimeKey}.unreadable-`));
  assert.equal(await page.evaluate((k) => window.localStorage.getItem(k), aside), 'not a record\n');
});

test('a record holding a NUL is read whole and kept aside byte for byte', async (t) => {
  const { page, load } = await openGame(t);
  await load();
  // Before, the text was read up to the NUL: a valid record of fresh numbers, and the next write
  // lost the rest.
  const record = 'darts lifetime statistics 2\nprofile 501 PLAYER 1\nlegsPlayed 3\u0000legsWon 2\n\u00e9\u20ac\n';
  await page.evaluate(([k, v]) => window.localStorage.setItem(k, v), [lifetimeKey, record]);
  await load();
  const all = await keys(page);
  const aside = all.find((k) => k.startsWith(`${lifetimeKey}.unreadable-`));
  assert.ok(aside, `kept aside: ${all.join(' ')}`);
  assert.equal(await page.evaluate((k) => window.localStorage.getItem(k), aside), record);
});

test('a full storage is said on the screen, the change kept in play and written once there is room', async (t) => {
  const { page, game, load } = await openGame(t);
  await load();
  // An unreadable record too large for the room left is left as it is, not copied at every load.
  const big = `not a record ${'y'.repeat(400000)}`;
  await page.evaluate(([k, v]) => window.localStorage.setItem(k, v), [lifetimeKey, big]);
  await fill(page, 1000);
  let s;
  for (let again = 0; again < 3; ++again) s = await load();
  assert.equal(noticeLines(s)[0], 'THE LIFETIME STATISTICS START AFRESH');
  assert.match(noticeLines(s)[1], /no room to keep it aside; it is left as it is/);
  assert.equal((await keys(page)).filter((k) => k.includes('.unreadable-')).length, 0);
  assert.equal(await page.evaluate((k) => window.localStorage.getItem(k), lifetimeKey), big);
  // The player is asked whether to clear it; a tap on START AFRESH does, and says so.
  assert.ok(s.gui.some((g) => g.text === 'START AFRESH'), 'the notice asks: ' + noticeLines(s).join(' | '));
  await game.tapButton('RecordStartAfresh');
  await page.waitForFunction((k) => window.localStorage.getItem(k) === null, lifetimeKey);
  s = await page.evaluate(() => window.dartsState());
  assert.equal(noticeLines(s)[0], 'LIFETIME-STATS.TXT STARTS AFRESH');
  assert.equal(noticeLines(s)[1], 'the record that could not be read is cleared');
  s = await load();
  assert.deepEqual(noticeLines(s), [], 'nothing left to ask about once it is cleared');

  // A reset with no room: said on the screen, and written when room is made.
  await page.evaluate((k) => window.localStorage.removeItem(k), lifetimeKey);
  await fill(page, 10);
  s = await load();
  await game.tapButton('Stats');
  await page.waitForFunction(() => window.dartsState().gui.some((g) => g.text === 'LIFETIME STATISTICS'));
  await game.tapButton('StatsReset');
  await page.waitForFunction(() => window.dartsState().gui.some((g) => g.text === 'THE LIFETIME STATISTICS WERE NOT KEPT'));
  s = await page.evaluate(() => window.dartsState());
  assert.match(noticeLines(s)[1], /the browser's storage is full, so 'lifetime-stats\.txt' was not stored/);
  assert.equal(await page.evaluate((k) => window.localStorage.getItem(k), lifetimeKey), null);
  await page.evaluate(() => {
    for (const k of Object.keys(window.localStorage)) if (k.startsWith('filler')) window.localStorage.removeItem(k);
  });
  await game.tapButton('StatsReset');
  await page.waitForFunction((k) => window.localStorage.getItem(k) !== null, lifetimeKey);
  assert.match(await page.evaluate((k) => window.localStorage.getItem(k), lifetimeKey), /^darts lifetime statistics 2\n/);
});
