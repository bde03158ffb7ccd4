// Fingers and eyes on a phone held sideways (844x390 CSS px at pixel ratio 3, touch): every
// button of the game's own screens (the choices, practice, the tour, the statistics, the page's
// match with a friend) is at least 44 CSS px tall, the capitals on it at least 9 CSS px, and no
// two buttons of a screen overlap. The buttons are the ones the last repaint drew (the page's gui
// list), measured where the player sees them; the text is measured in the page's own pixels.
// The 301, 501 and restart buttons are the scoreboard's own and keep their size.
//
//   DARTS_WEB_DIR: the web site (build-web/site).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, phoneLandscape, readInk, start } from './support.mjs';

const fingertip = 44, readable = 9;  // CSS px
const scoreboardOwn = new Set(['Play301', 'Play501', 'PlayAgain']);

// The lines of text inside each box of the page's screenshot (CSS px boxes), as the heights of
// their ink in CSS px: a pixel is ink where its brightness stands far from the box's usual
// brightness (light text on a dark face or dark text on a light one, not the dark rim round the
// letters); a line is a run of rows with ink, lines apart by clear rows. The box's own edge (a
// rim, round corners) is left out: 4 CSS px at the top and bottom, 6 at the sides.
async function lineHeights(game, png, boxes, ratio) {
  const read = await readInk(game, png, boxes.map((css) => ({ css, inset: [6, 4], far: 80 })), ratio);
  return read.map((box) => box.runs);
}

// The game's buttons of the last repaint, in CSS px of the page, and the page's own controls.
async function buttonsOnScreen(game) {
  const box = await game.canvasBox();
  const { gui } = await game.state();
  return gui.filter((item) => item.button).map((item) => {
    const [x, y, w, h] = item.rect;
    return { name: item.button, css: [box.x + x / 800 * box.width, box.y + y / 600 * box.height,
                                     w / 800 * box.width, h / 600 * box.height] };
  });
}

function overlap(a, b) {
  return a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
}

// Each item (a name and a CSS px box; `text: false` for one that holds no text of its own) is a
// fingertip tall and every line of text on it readable.
async function measure(t, page, game, screen, items) {
  const png = await page.screenshot();
  const lines = await lineHeights(game, png, items.map((b) => b.css), phoneLandscape.deviceScaleFactor);
  const report = [];
  items.forEach((b, i) => {
    report.push(`${b.name} ${b.css[3].toFixed(1)} px, text ${lines[i].map((l) => l.toFixed(1)).join('/')}`);
    assert.ok(b.css[3] >= fingertip, `${screen}: ${b.name} is ${b.css[3].toFixed(1)} CSS px tall`);
    if (b.text === false) return;
    assert.ok(lines[i].length > 0, `${screen}: no text found on ${b.name}`);
    for (const tall of lines[i]) {
      assert.ok(tall >= readable, `${screen}: text on ${b.name} is ${tall.toFixed(1)} CSS px tall`);
      assert.ok(tall < (b.css[3] - 8) * 0.8, `${screen}: ${b.name} shows no lines of text apart from its edges`);
    }
  });
  t.diagnostic(`${screen}: ${report.join('; ')}`);
}

// Checks one screen of the game: returns the names of the buttons it measured.
async function checkScreen(t, page, game, screen, expected, pageControls = []) {
  await new Promise((resolve) => setTimeout(resolve, 200));  // a repaint or two of the new screen
  const buttons = await buttonsOnScreen(game);
  for (const name of expected)
    assert.ok(buttons.some((b) => b.name === name), `${screen}: no ${name} button (${buttons.map((b) => b.name)})`);
  const all = [...buttons, ...pageControls];
  for (let i = 0; i < all.length; ++i)
    for (let j = i + 1; j < all.length; ++j)
      assert.ok(!overlap(all[i].css, all[j].css), `${screen}: ${all[i].name} overlaps ${all[j].name}`);
  const own = all.filter((b) => !scoreboardOwn.has(b.name));
  await measure(t, page, game, screen, own);
  return own.map((b) => b.name);
}

test('every button of the game\'s own screens is a fingertip tall, with text a phone can read', async (t) => {
  const { browser, url } = await start(t);
  const { page, problems, game } = await openPage(browser, phoneLandscape);
  await page.goto(url);
  await game.ready();
  const box = await game.canvasBox();
  assert.equal(box.height, 390, 'the game fills the height of the phone');

  // The button for a match with a friend is the game's own, measured with the others, where the
  // page offers such a match.
  const friend = (await game.state()).gui.some((g) => g.button === 'PlayFriend');
  if (!friend) t.diagnostic('the page shows no match with a friend: its controls are not measured');
  const first = await checkScreen(t, page, game, 'the start screen', ['Practice', 'Tour', 'Stats']);
  assert.ok(first.filter((n) => /^(Vs|Level|Legs|Sound)/.test(n)).length >= 4, `the choices are measured (${first})`);

  await game.tapButton('Practice');
  await game.until("window.dartsState().gui.some((g) => g.button === 'PracticeBack')", { what: 'the practice menu' });
  const menu = await checkScreen(t, page, game, 'the practice menu', ['PracticeItem', 'PracticeSmall', 'PracticeBack']);
  assert.equal(menu.filter((n) => n === 'PracticeItem').length, 5, 'the five practice games are measured');
  assert.ok(!menu.some((n) => /^(Vs|Level|Legs|Sound)/.test(n)), 'the choices are not drawn under the menu');

  await game.tapButton('PracticeBack');
  await game.until("!window.dartsState().gui.some((g) => g.button === 'PracticeBack')", { what: 'the menu closed' });
  await game.tapButton('Tour');
  await game.until("window.dartsState().gui.some((g) => g.button === 'TourPlay')", { what: 'the tour' });
  await checkScreen(t, page, game, 'the tour', ['TourPlay', 'PracticeBack']);

  await game.tapButton('PracticeBack');
  await game.until("!window.dartsState().gui.some((g) => g.button === 'TourPlay')", { what: 'the tour closed' });
  await game.tapButton('Stats');
  await game.until("window.dartsState().gui.some((g) => g.button === 'StatsClose')", { what: 'the statistics' });
  await checkScreen(t, page, game, 'the statistics', ['StatsReset', 'StatsClose']);
  await game.tapButton('StatsClose');
  await game.until("!window.dartsState().gui.some((g) => g.button === 'StatsClose')", { what: 'the statistics closed' });

  if (friend) {
    await game.tapButton('PlayFriend');
    await page.locator('#friend-panel').waitFor({ state: 'visible' });
    const controls = await game.js(`[...document.querySelectorAll('#friend-panel button, #friend-panel select,' +
                                                                  ' #friend-panel input')]
      .filter((el) => el.getClientRects().length && !el.closest('[hidden]'))
      .map((el) => { const r = el.getBoundingClientRect();
                     return { name: el.id || el.textContent, css: [r.x, r.y, r.width, r.height],
                              text: el.tagName !== 'INPUT' }; })`);
    assert.ok(controls.length >= 5, `the friend panel's controls are measured (${controls.map((c) => c.name)})`);
    await measure(t, page, game, 'the friend panel', controls);
  }
  assert.deepEqual(problems, [], 'the page reported no problems');
});
