// Two phones play a Cricket match through the match server: two chromium contexts held sideways
// (844x390, touch only), the site from web/serve.mjs and a real darts_server beside it.
//   DARTS_SERVER: the match server program (build/server/darts_server).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startMatchServer } from './matchserver.mjs';
import { GameState, openPage, phoneLandscape, start } from './support.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function online(game) { return (await game.state()).online ?? {}; }

// Cricket as the test keeps it, from each dart's score and ring: the marks on 20 to 15 and the
// bull (three close a number), and the points of marks past three while the opponent has it open.
const cricketNumbers = ['20', '19', '18', '17', '16', '15', 'bull'];
function cricketTally() {
  const player = () => ({ marks: Object.fromEntries(cricketNumbers.map((n) => [n, 0])), points: 0 });
  return {
    players: { 1: player(), 2: player() },
    add(who, score, multiplier) {
      if (score <= 0 || multiplier <= 0) return;
      const number = score / multiplier;
      const key = number === 25 ? 'bull' : String(number);
      if (!cricketNumbers.includes(key)) return;
      const mine = this.players[who].marks, theirs = this.players[3 - who].marks;
      for (let m = 0; m < multiplier; m += 1) {
        if (mine[key] < 3) mine[key] += 1;
        else if (theirs[key] < 3) this.players[who].points += number;
      }
    },
  };
}

test('two phones play an online Cricket leg to its end with the same marks after every dart', async (t) => {
  const { browser, url } = await start(t);
  const server = await startMatchServer(t);
  const host = await openPage(browser, phoneLandscape);
  const guest = await openPage(browser, phoneLandscape);
  const phones = [host, guest];

  await host.page.goto(`${url}?server=${encodeURIComponent(server)}`);
  await host.game.ready();
  await host.game.tapButton('PlayFriend');  // the game's own button opens the page's panel
  await host.page.selectOption('#online-game', 'cricket');
  assert.equal(await host.page.isVisible('#online-start'), false, 'a Cricket match has no count to start from');
  await host.page.tap('#online-host');
  const code = await host.game.until("document.getElementById('online-code').textContent", { what: 'the match code' });
  // The friend's link names no game: the page is told the match is Cricket and joins it so.
  await guest.page.goto(`${url}?join=${code}&server=${encodeURIComponent(server)}`);
  await guest.game.ready();
  for (const p of phones) {
    await p.game.until("window.dartsState().online?.phase === 'playing' && window.dartsState().cricket?.playing === true",
                       { what: 'both phones in the Cricket match' });
  }

  const tally = cricketTally();
  const phoneOf = async (seat) => ((await online(host.game)).you === seat ? host : guest);
  let darts = 0;
  const end = Date.now() + 300000;
  for (;;) {
    const f = await host.game.fields();
    if (f.gameState === GameState.LegOver) break;
    assert.ok(Date.now() < end, `the leg ends within five minutes (${darts} darts so far)`);
    if (f.gameState !== GameState.Aiming) { await sleep(30); continue; }
    const up = f.currentPlayer;
    const thrower = await phoneOf(up);
    await thrower.game.fieldsWhen((g) => g.gameState === GameState.Aiming && g.currentPlayer === up,
                                  'the thrower\'s dart in hand');
    // At the first number the thrower has still to close: its treble, or the bull.
    const open = cricketNumbers.find((n) => tally.players[up].marks[n] < 3) ?? '20';
    await thrower.game.throwDart(open === 'bull' ? 'D25' : `T${open}`);
    darts += 1;
    const landed = [];
    for (const p of phones) {
      await p.game.until(`(() => { const s = window.dartsState(); return s.online.darts >= ${darts} &&
                           s.fields.gameState !== ${GameState.Flight} && s.fields.gameState !== ${GameState.Falling}; })()`,
                         { what: `dart ${darts} on both phones`, timeout: 60000 });
      landed.push(await p.game.state());
    }
    const [a, b] = landed;
    assert.equal(a.fields.dartScore, b.fields.dartScore, `dart ${darts} scored the same on both phones`);
    if (a.fields.dartScore > 0) assert.equal(a.fields.dartMultiplier, b.fields.dartMultiplier);
    tally.add(up, a.fields.dartScore, a.fields.dartMultiplier);
    for (const s of landed) {
      for (const seat of [1, 2]) {
        assert.deepEqual(s.cricket.players[seat - 1].marks, tally.players[seat].marks,
                         `player ${seat}'s marks after dart ${darts}`);
        assert.equal(s.cricket.players[seat - 1].points, tally.players[seat].points,
                     `player ${seat}'s points after dart ${darts}`);
      }
    }
  }
  await guest.game.fieldsWhen((g) => g.gameState === GameState.LegOver, 'the leg over on the guest\'s phone too');
  const [a, b] = [await host.game.state(), await guest.game.state()];
  const winner = a.fields.winner;
  assert.ok(winner === 1 || winner === 2);
  assert.equal(b.fields.winner, winner);
  // The winner has closed all seven with at least as many points.
  assert.ok(cricketNumbers.every((n) => tally.players[winner].marks[n] === 3), 'the winner closed every number');
  assert.ok(tally.players[winner].points >= tally.players[3 - winner].points);
  for (const s of [a, b]) {
    assert.equal(s.cricket.players[winner - 1].legs, 1);
    assert.equal(s.online.phase, 'over');
  }
  t.diagnostic(`${darts} darts; player ${winner} won`);
  for (const p of phones) assert.deepEqual(p.problems, [], 'no console error, exception or failed request');
});
