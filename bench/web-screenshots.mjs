// Pictures of the phone game as a player sees it: Debian's chromium as a phone held sideways
// (844x390 CSS px at pixel ratio 3, touch): the start screen with its choices, the practice
// menu, the tour, the lifetime statistics, the page's match with a friend, and the two aiming
// gauges.
//
//   node bench/web-screenshots.mjs [SITE_DIR] [--out DIR] [--size WxH]
//
// --size takes another phone held sideways (640x360, 568x320), still at pixel ratio 3.
// Writes phone-start-screen.png, phone-practice.png, phone-tour.png, phone-statistics.png,
// phone-friend.png (when the page offers it), phone-gauge-horizontal.png and
// phone-gauge-vertical.png into DIR (docs/ by default). Needs the browser tests' playwright-core
// (tests/web, npm ci).
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Game, GameState, openPage, phoneLandscape, start } from '../tests/web/support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const at = args.indexOf('--out');
const out = at >= 0 ? args.splice(at, 2)[1] : path.join(here, '..', 'docs');
const sizeAt = args.indexOf('--size');
const [width, height] = sizeAt >= 0 ? args.splice(sizeAt, 2)[1].split('x').map(Number) : [844, 390];
const phone = { ...phoneLandscape, viewport: { width, height } };
const dir = args[0] ?? path.join(here, '..', 'build-web', 'site');

const closers = [];
const { browser, url } = await start({ after: (f) => closers.push(f) }, { dir });
const { page, game } = await openPage(browser, phone);
await page.goto(url);
await game.ready();
const shot = async (name) => {
  await new Promise((resolve) => setTimeout(resolve, 300));  // a few frames on
  await page.screenshot({ path: path.join(out, name) });
  console.log(`wrote ${path.join(out, name)}`);
};
await shot('phone-start-screen.png');
const panels = [['Practice', 'PracticeBack', 'phone-practice.png'], ['Tour', 'PracticeBack', 'phone-tour.png'],
                ['Stats', 'StatsClose', 'phone-statistics.png']];
for (const [open, close, name] of panels) {
  await game.tapButton(open);
  await game.until(`window.dartsState().gui.some((g) => g.button === '${close}')`, { what: `the ${open} panel` });
  await shot(name);
  await game.tapButton(close);
  await game.until(`!window.dartsState().gui.some((g) => g.button === '${close}')`, { what: `the ${open} panel closed` });
}
if ((await game.state()).gui.some((g) => g.button === 'PlayFriend')) {
  await game.tapButton('PlayFriend');
  await page.locator('#friend-panel').waitFor({ state: 'visible' });
  await shot('phone-friend.png');
  await page.locator('#online-close').click();
  await page.locator('#friend-panel').waitFor({ state: 'hidden' });
}

await game.tapButton('Play301');
const f = await game.fieldsWhen((g) => g.gameState === GameState.Aiming, 'the leg');
const [x, y] = Game.aimPoint(f.computerAimTable, 'T20');
await game.tapLayout(x, y);
await game.fieldsWhen((g) => g.gameState === GameState.HorizontalGauge, 'the sideways gauge');
await shot('phone-gauge-horizontal.png');
await game.stopGauge('horizontalAim', GameState.HorizontalGauge);
await game.fieldsWhen((g) => g.gameState === GameState.VerticalGauge, 'the up-and-down gauge');
await shot('phone-gauge-vertical.png');
for (const close of closers) await close();
