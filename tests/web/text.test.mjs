// Every line of text the game writes, on every screen, read where a player sees it on three phones
// held sideways (844x390, 640x360 and 568x320 CSS px, pixel ratio 3, touch): at least 9 CSS px tall
// (8 on the smallest phone) and at least 4.5:1 in contrast against what is behind it; and every
// button at least 44 CSS px tall (36 on the smallest phone). The lines and buttons are the ones the
// last repaint drew (the page's gui list); a line's height is the height of its ink in the page's
// screenshot, its contrast the luminance of that ink against the rest of its box; a button's
// height the area a touch presses. The
// screens: the start screen with its choices, the practice menu and a practice game, the tour,
// the lifetime statistics, aiming with a checkout hint, a landing's pop-up, a bust, the leg over
// with its statistics, and the page's panel for a match with a friend.
//
//   DARTS_WEB_DIR: the web site (build-web/site).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { GameState, openPage, readInk, start } from './support.mjs';

const phones = [
  { width: 844, height: 390, text: 9, target: 44 },
  { width: 640, height: 360, text: 9, target: 40 },  // no figure asked here: 44 scaled with the height
  { width: 568, height: 320, text: 8, target: 36 },
];
const ratio = 3;
const leastContrast = 4.5;

// The last repaint's lines of text and buttons, with their boxes in CSS px of the page.
async function onScreen(game) {
  const box = await game.canvasBox();
  const { gui } = await game.state();
  const css = ([x, y, w, h]) => [box.x + x / 800 * box.width, box.y + y / 600 * box.height,
                                 w / 800 * box.width, h / 600 * box.height];
  return {
    lines: gui.filter((item) => item.text !== undefined && /[0-9A-Za-z]/.test(item.text))
      .map((item) => ({ name: item.text, css: css(item.rect), inset: [0, 0] })),
    // A landing's pop-up is a picture with its lines drawn in: the area and its points. Its rim
    // (a rounded edge, 6 units) is left out, and its ink is what stands far from its dark tag
    // (the board behind the tag shows through it a little).
    pictures: gui.filter((item) => /^textures\/popup_/.test(item.texture ?? ''))
      .map((item) => { const box = css(item.rect), edge = 6 * box[3] / item.rect[3];
                       return { name: item.texture, css: box, inset: [edge, edge], far: 80 }; }),
    // A button is as tall as the area a touch presses: its picture, or a fingertip's room round
    // a smaller picture (the 301, 501 and restart buttons keep theirs).
    buttons: gui.filter((item) => item.button).map((item) => ({ name: item.button, css: css(item.touch ?? item.rect) })),
  };
}

// One screen: every line of text readable, every button a fingertip tall. Returns what it read,
// for the report.
async function checkScreen(t, page, game, phone, screen, { lines = true, landing = false } = {}) {
  await new Promise((resolve) => setTimeout(resolve, 250));  // a repaint or two of the screen
  const { lines: texts, buttons, pictures } = await onScreen(game);
  const png = await page.screenshot();
  const read = lines ? await readInk(game, png, texts, ratio) : [];
  const drawn = await readInk(game, png, pictures, ratio);
  const size = `${phone.width}x${phone.height}`;
  const faults = [];
  texts.forEach((line, i) => {
    if (!lines) return;
    const { tall, contrast } = read[i];
    if (tall < phone.text) faults.push(`"${line.name}" is ${tall.toFixed(1)} CSS px tall`);
    if (contrast < leastContrast) faults.push(`"${line.name}" stands ${contrast.toFixed(1)}:1 from what is behind it`);
  });
  pictures.forEach((p, i) => {
    const { runs, contrast } = drawn[i];
    if (!runs.length) faults.push(`no lines found on ${p.name}`);
    // Runs under 4 CSS px are stray dots, not lines: a wire of the board or the dart under it through
    // the tag. A line that thin would go missing, and a double's or treble's pop-up is counted below.
    const seen = runs.filter((r) => r >= 4);
    for (const tall of seen)
      if (tall < phone.text) faults.push(`a line of ${p.name} is ${tall.toFixed(1)} CSS px tall`);
    // A landing's own pop-up, clear of anything else: a double, a treble or the bull shows the
    // area and its points, two lines; a line too faint to stand out is missing here.
    const two = /popup_(d|t)\d+\.png$|popup_bull\.png$/.test(p.name);
    if (landing && seen.length < (two ? 2 : 1)) faults.push(`${p.name} shows ${seen.length} of its ${two ? 2 : 1} lines`);
    if (contrast < leastContrast) faults.push(`${p.name} stands ${contrast.toFixed(1)}:1 from its tag`);
  });
  for (const b of buttons)
    if (b.css[3] < phone.target) faults.push(`the ${b.name} button is ${b.css[3].toFixed(1)} CSS px tall`);
  const heights = read.map((r) => r.tall);
  t.diagnostic(`${size} ${screen}: ${texts.length} lines, smallest ${heights.length ? Math.min(...heights).toFixed(1) : '-'} px, ` +
               `lowest contrast ${read.length ? Math.min(...read.map((r) => r.contrast)).toFixed(1) : '-'}:1; ` +
               `${buttons.length} buttons, lowest ${buttons.length ? Math.min(...buttons.map((b) => b.css[3])).toFixed(1) : '-'} px` +
               (heights.length ? `; lines ${texts.map((l, i) => `${l.name.slice(0, 16)} ${heights[i].toFixed(1)}`).join(', ')}` : '') +
               pictures.map((p, i) => `; ${p.name} lines ${drawn[i].runs.map((r) => r.toFixed(1)).join('/')}, ` +
                                      `contrast ${drawn[i].contrast.toFixed(1)}:1`).join(''));
  return faults.map((f) => `${size} ${screen}: ${f}`);
}

const set = (game, name, value) => game.js(`window.Module.ccall('darts_set', 'number', ['string', 'number'], ['${name}', ${value}])`)
  .then((done) => assert.equal(done, 1, `the game takes ${name} = ${value}`));

for (const phone of phones) {
  test(`every line of text and every button at ${phone.width}x${phone.height} is big enough to read and touch`, async (t) => {
    const { browser, url } = await start(t);
    const { page, problems, game } = await openPage(browser, {
      viewport: { width: phone.width, height: phone.height }, deviceScaleFactor: ratio, hasTouch: true, isMobile: true,
    });
    await page.goto(`${url}?seed=7`);
    await game.ready();
    const faults = [];
    const buttonThere = (name) => `window.dartsState().gui.some((g) => g.button === '${name}')`;

    faults.push(...await checkScreen(t, page, game, phone, 'the start screen and its choices'));

    // The panels over the start screen, each opened and closed by its buttons.
    for (const [open, shown, close, screen] of [['Practice', 'PracticeBack', 'PracticeBack', 'the practice menu'],
                                                 ['Tour', 'TourPlay', 'PracticeBack', 'the tour'],
                                                 ['Stats', 'StatsClose', 'StatsClose', 'the statistics']]) {
      await game.tapButton(open);
      await game.until(buttonThere(shown), { what: screen });
      faults.push(...await checkScreen(t, page, game, phone, screen));
      await game.tapButton(close);
      await game.until(`!${buttonThere(shown)}`, { what: `${screen} closed` });
    }

    // A practice game: the first on the menu, with each player's progress over their panel.
    await game.tapButton('Practice');
    await game.until(buttonThere('PracticeItem'), { what: 'the practice menu' });
    await game.tapButton('PracticeItem:1');
    await game.fieldsWhen((f) => f.gameState === GameState.Aiming, 'the practice game');
    faults.push(...await checkScreen(t, page, game, phone, 'a practice game'));
    // Leaving halfway asks first: the question is read too.
    await game.tapButton('PracticeMenu');
    await game.until("window.dartsState().gui.some((g) => g.text === 'TAP AGAIN TO LEAVE')", { what: 'the question to leave' });
    faults.push(...await checkScreen(t, page, game, phone, 'leaving a practice game'));
    await game.tapButton('PracticeMenu');
    await game.fieldsWhen((f) => f.gameState === GameState.Selecting, 'the start screen after the practice game');
    await game.framesPass(2);
    if ((await game.state()).gui.some((g) => g.button === 'PracticeBack')) {
      await game.tapButton('PracticeBack');
      await game.until(`!${buttonThere('PracticeBack')}`, { what: 'the practice menu closed' });
    }

    // A 301 leg, its darts thrown through the computer's aim table, the gauges stopped at their
    // centres; the counts are set where a screen shows.
    await game.tapButton('Play301');
    await game.fieldsWhen((f) => f.gameState === GameState.Aiming, 'the 301 leg');
    await set(game, 'computerDelay', 0.2);
    await set(game, 'playerOneRemaining', 100);
    await set(game, 'playerOneTurnStart', 100);
    await game.framesPass(3);
    faults.push(...await checkScreen(t, page, game, phone, 'aiming with a checkout hint'));

    // A treble 20 from 41 busts; its pop-up and the bust call-out are read as they stand.
    await set(game, 'playerOneRemaining', 41);
    await set(game, 'playerOneTurnStart', 41);
    await game.framesPass(2);
    await game.throwDart('T20');
    await game.fieldsWhen((f) => f.gameState !== GameState.Flight, 'the dart landed');
    faults.push(...await checkScreen(t, page, game, phone, 'a landing, its pop-up and a bust', { landing: true }));

    // Then a double 20 from 40 wins the leg, tried again from 40 until it does.
    for (let tries = 0; (await game.fields()).gameState !== GameState.LegOver; ++tries) {
      assert.ok(tries < 12, 'a double 20 lands within twelve darts');
      const f = await game.fieldsWhen((g) => (g.currentPlayer === 1 && g.gameState === GameState.Aiming) ||
                                             g.gameState === GameState.LegOver, 'player 1 up', 60000);
      if (f.gameState === GameState.LegOver) break;
      await set(game, 'playerOneRemaining', 40);
      await set(game, 'playerOneTurnStart', 40);
      await game.framesPass(2);
      await game.throwDart('D20');
      await game.fieldsWhen((g) => g.gameState !== GameState.Flight, 'the dart landed');
    }
    assert.equal((await game.fields()).winner, 1, 'the touch player won the leg');
    await game.until(buttonThere('PlayAgain'), { what: 'the leg over screen' });
    faults.push(...await checkScreen(t, page, game, phone, 'the leg over and its statistics'));

    // The statistics after the leg open on the 301 just played.
    await game.tapButton('PlayAgain');
    await game.fieldsWhen((f) => f.gameState === GameState.Selecting, 'the start screen again');
    await game.tapButton('Stats');
    await game.until(buttonThere('StatsClose'), { what: 'the statistics after the leg' });
    const after = await game.state();
    await game.tapButton('StatsClose');
    await game.until(`!${buttonThere('StatsClose')}`, { what: 'the statistics closed' });

    // The page's panel for a match with a friend, where the page offers one: its controls.
    if ((await game.state()).gui.some((g) => g.button === 'PlayFriend')) {
      await game.tapButton('PlayFriend');
      await page.locator('#friend-panel').waitFor({ state: 'visible' });
      await new Promise((resolve) => setTimeout(resolve, 250));
      const controls = await game.js(`[...document.querySelectorAll('#friend-panel button, #friend-panel select,' +
                                                                    ' #friend-panel input, #friend-panel p, #friend-panel label')]
        .filter((el) => el.getClientRects().length && !el.closest('[hidden]') && el.textContent.trim())
        .map((el) => { const r = el.getBoundingClientRect(), s = getComputedStyle(el);
                       return { name: el.id || el.textContent.trim().slice(0, 30), css: [r.x, r.y, r.width, r.height],
                                inset: [2, 2], touch: /^(BUTTON|SELECT|INPUT)$/.test(el.tagName),
                                font: parseFloat(s.fontSize) }; })`);
      const png = await page.screenshot();
      const read = await readInk(game, png, controls, ratio);
      controls.forEach((c, i) => {
        const size = `${phone.width}x${phone.height} the friend panel`;
        if (c.touch && c.css[3] < phone.target) faults.push(`${size}: ${c.name} is ${c.css[3].toFixed(1)} CSS px tall`);
        if (c.font < phone.text) faults.push(`${size}: ${c.name}'s lettering is ${c.font} CSS px`);
        if (read[i].tall > 0 && read[i].contrast < leastContrast)
          faults.push(`${size}: ${c.name} stands ${read[i].contrast.toFixed(1)}:1 from what is behind it`);
      });
      t.diagnostic(`${phone.width}x${phone.height} the friend panel: ${controls.length} controls`);
    }
    assert.deepEqual(faults, [], 'every line is readable and every button a fingertip tall');
    assert.equal(after.lifetime.game, 301, 'the statistics open on the game just played');
    assert.equal(after.lifetime.profiles['PLAYER 1']['301'].legsPlayed, 1, 'with its leg');
    assert.deepEqual(problems, [], 'the page reported no problems');
  });
}
