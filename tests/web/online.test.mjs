// Two phones play each other through the match server: two chromium contexts held sideways
// (844x390, touch only), the site from web/serve.mjs and a real darts_server beside it.
//   DARTS_SERVER: the match server program (build/server/darts_server).
//   DARTS_ONLINE_SCREENSHOTS: a folder for the two phones' pictures in the middle of the leg.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { startMatchServer } from './matchserver.mjs';
import { Game, GameState, openPage, phoneLandscape, start } from './support.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function online(game) { return (await game.state()).online ?? {}; }

test('two phones play a whole online leg, agree after every dart, and survive a reload mid-turn', async (t) => {
  const { browser, url } = await start(t);
  const server = await startMatchServer(t);
  const host = await openPage(browser, phoneLandscape);
  const guest = await openPage(browser, phoneLandscape);

  await host.page.goto(`${url}?server=${encodeURIComponent(server)}`);
  await host.game.ready();
  assert.equal((await host.game.fields()).gameState, GameState.Selecting);
  await host.game.tapButton('PlayFriend');  // the game's own button opens the page's panel
  await host.page.selectOption('#online-start', '301');
  await host.page.fill('#online-name', 'Ann');
  await host.page.tap('#online-host');
  const code = await host.game.until("document.getElementById('online-code').textContent", { what: 'the match code' });
  assert.match(code, /^[A-HJKMNP-Z2-9]{8}$/);
  const link = await host.page.textContent('#online-link');
  assert.ok(link.includes(`?join=${code}`), link);
  assert.ok(await host.page.isVisible('#online-share'), 'the link can be shared or copied');

  // The friend opens the link.
  await guest.page.goto(`${url}?join=${code}&server=${encodeURIComponent(server)}`);
  await guest.game.ready();
  for (const p of [host, guest])
    await p.game.until("window.dartsState().online?.phase === 'playing'", { what: 'both phones in the match' });
  assert.equal((await online(host.game)).you, 1);
  assert.equal((await online(guest.game)).you, 2);
  assert.equal(await host.page.isVisible('#friend-panel'), false, 'the panel is gone once the friend is in');

  const phones = [host, guest];
  const phoneOf = async (seat) => ((await online(host.game)).you === seat ? host : guest);
  let darts = 0;
  let reloaded = false;
  let pictured = false;
  const end = Date.now() + 240000;
  for (;;) {
    const f = await host.game.fields();
    if (f.gameState === GameState.LegOver) break;
    assert.ok(Date.now() < end, `the leg ends within four minutes (${darts} darts so far)`);
    if (f.gameState !== GameState.Aiming) { await sleep(30); continue; }
    const thrower = await phoneOf(f.currentPlayer);
    const other = thrower === host ? guest : host;
    const t1 = await thrower.game.fieldsWhen((g) => g.gameState === GameState.Aiming && g.currentPlayer === f.currentPlayer,
                                             'the thrower\'s dart in hand');
    if (!reloaded && darts >= 4 && t1.dartNumber === 2) {
      // The thrower's page reloads in the middle of the turn: it comes back to the same dart,
      // with the turn's first dart in the board where it landed.
      const dartOne = f.currentPlayer === 1 ? 'PlayerOneDart1' : 'PlayerTwoDart1';
      const where = async (name) => (await thrower.game.state()).objects.find((o) => o.name === name).position;
      const landed = await where(dartOne);
      assert.notDeepEqual(landed, await where('Toe'), 'the first dart of the turn is in the board');
      await thrower.page.reload();
      await thrower.game.ready();
      const back = await thrower.game.fieldsWhen((g) => g.gameState === GameState.Aiming, 'the match again after the reload');
      assert.deepEqual([back.playerOneRemaining, back.playerTwoRemaining, back.currentPlayer, back.dartNumber],
                       [t1.playerOneRemaining, t1.playerTwoRemaining, t1.currentPlayer, t1.dartNumber]);
      assert.equal((await online(thrower.game)).phase, 'playing');
      const again = await where(dartOne);
      landed.forEach((v, i) => assert.ok(Math.abs(v - again[i]) < 1e-3, `the first dart stands where it landed (${landed} against ${again})`));
      reloaded = true;
    }
    const remaining = f.currentPlayer === 1 ? t1.playerOneRemaining : t1.playerTwoRemaining;
    await thrower.game.throwDart(Game.chooseTarget(remaining));
    darts += 1;
    // Both phones have the dart landed, and the same counts.
    const counts = [];
    for (const p of phones) {
      await p.game.until(`(() => { const s = window.dartsState(); return s.online.darts >= ${darts} &&
                           s.fields.gameState !== ${GameState.Flight} && s.fields.gameState !== ${GameState.Falling}; })()`,
                         { what: `dart ${darts} on both phones`, timeout: 60000 });
      const g = await p.game.fields();
      counts.push([g.playerOneRemaining, g.playerTwoRemaining]);
    }
    assert.deepEqual(counts[0], counts[1], `the same counts after dart ${darts}`);
    if (!pictured && darts >= 2 && !reloaded && process.env.DARTS_ONLINE_SCREENSHOTS) {
      await other.game.until(`window.dartsState().fields.gameState === ${GameState.Aiming}`);
      await host.page.screenshot({ path: path.join(process.env.DARTS_ONLINE_SCREENSHOTS, 'online-host.png'), scale: 'css' });
      await guest.page.screenshot({ path: path.join(process.env.DARTS_ONLINE_SCREENSHOTS, 'online-guest.png'), scale: 'css' });
      pictured = true;
    }
  }
  assert.ok(reloaded, 'a page was reloaded mid-turn');
  const [a, b] = [await host.game.fields(), await guest.game.fields()];
  await guest.game.fieldsWhen((g) => g.gameState === GameState.LegOver, 'the leg over on the guest\'s phone too');
  assert.ok(a.winner === 1 || a.winner === 2);
  assert.equal(b.winner, a.winner);
  const winner = a.winner === 1 ? host : guest;
  const loser = winner === host ? guest : host;
  await winner.game.until("document.getElementById('online-status').textContent === 'You won the match'",
                          { what: 'the winner told so' });
  await loser.game.until("/ won the match$/.test(document.getElementById('online-status').textContent) && " +
                         "!document.getElementById('online-status').textContent.startsWith('You')",
                         { what: 'the loser told who won' });
  t.diagnostic(`${darts} darts; player ${a.winner} won`);
  for (const p of phones) assert.deepEqual(p.problems, [], 'no console error, exception or failed request');
});

test('a code nobody made and a server that cannot be reached get plain messages; the phone plays on', async (t) => {
  const { browser, url } = await start(t);
  const server = await startMatchServer(t);
  const phone = await openPage(browser, phoneLandscape);
  await phone.page.goto(`${url}?join=ZZZZ2222&server=${encodeURIComponent(server)}`);
  await phone.game.ready();
  await phone.game.until("document.getElementById('online-message').textContent === 'There is no match with that code.'",
                         { what: 'the unknown code message' });
  await phone.page.tap('#online-close');
  await phone.page.goto(`${url}?join=ZZZZ2222&server=${encodeURIComponent('ws://127.0.0.1:9/match')}`);
  await phone.game.ready();
  await phone.game.until("/cannot be reached/.test(document.getElementById('online-message').textContent)",
                         { what: 'the unreachable server message' });
  await phone.page.tap('#online-close');
  await phone.game.tapButton('Play501');
  const f = await phone.game.fieldsWhen((g) => g.gameState === GameState.Aiming, 'a local leg');
  assert.deepEqual([f.playerOneRemaining, f.playerTwoRemaining], [501, 501]);
});

