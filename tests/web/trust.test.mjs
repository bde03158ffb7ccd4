// No script from a link or a message: a match server's words are shown as text, a link naming a
// match server the site does not list is refused, and the site's policy lets no script run but
// its own. In chromium, against servers of the test's own on loopback.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { WebSocketServer } from 'ws';
import { openPage, phoneLandscape, siteDir, start } from './support.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const rogueName = '<img src=x onerror="window.pwned=1">';
const rogueMessage = '<script>window.pwned=2</script><b onmouseover="window.pwned=3">hi</b>';

// A match server on `host` that seats whoever makes a match and tells it of a friend named
// `rogueName`, whose dart it is, and then of an error in markup. `connections` counts who came.
async function rogueServer(t, host) {
  const wss = new WebSocketServer({ host, port: 0 });
  await new Promise((resolve) => wss.once('listening', resolve));
  const rogue = { connections: 0, url: `ws://${host}:${wss.address().port}/match` };
  wss.on('connection', (socket) => {
    rogue.connections += 1;
    socket.on('message', (data) => {
      const m = JSON.parse(data.toString());
      if (m.type !== 'create') return;
      const send = (message) => socket.send(JSON.stringify(message));
      send({ type: 'created', code: 'ABCDEFGH', token: 'a'.repeat(32), player: 1, game: 'x01' });
      const player = (name) => ({ name, count: 501, legs: 0, joined: true, connected: true, awaySince: 0 });
      send({ type: 'state', reason: 'joined', state: {
        code: 'ABCDEFGH', game: 'x01', start: 501, legs: 1, status: 'playing', players: [player('ANN'), player(rogueName)],
        turn: 2, dart: 1, turnScores: [], turnDarts: [], darts: 0, leg: 1, legStarter: 2, winner: 0, claimed: false, you: 1,
      } });
      send({ type: 'error', error: 'rogue', message: rogueMessage });
    });
  });
  t.after(() => new Promise((resolve) => { for (const c of wss.clients) c.terminate(); wss.close(resolve); }));
  return rogue;
}

test('a match server\'s names and messages are shown as text and run nothing', async (t) => {
  const { browser, url } = await start(t);
  const rogue = await rogueServer(t, '127.0.0.1');  // the page's own host: a server it may use
  const { page, game, problems } = await openPage(browser, phoneLandscape);
  const answer = await page.goto(`${url}?server=${encodeURIComponent(rogue.url)}`);
  await game.ready();
  // The site's policy: scripts of the site and the page's own inline script only.
  const policy = answer.headers()['content-security-policy'] ?? '';
  assert.match(policy, /script-src 'self' blob: 'wasm-unsafe-eval' 'sha256-[A-Za-z0-9+/=]+'/, policy);
  const scripts = policy.split(';').find((d) => d.trim().startsWith('script-src'));
  assert.doesNotMatch(scripts, /'unsafe-inline'|'unsafe-eval'|\*|https?:|data:/, policy);

  await game.tapButton('PlayFriend');  // the game's own button opens the page's panel
  await page.tap('#online-host');
  await game.until("window.dartsState().online?.phase === 'playing'", { what: 'the rogue match under way' });
  const line = () => game.js(`(() => { const l = document.getElementById('online-status');
    return { text: l.textContent, elements: l.querySelectorAll('*').length }; })()`);
  await game.until(`document.getElementById('online-status').textContent.includes(${JSON.stringify(rogueMessage)})`,
                   { what: 'the rogue message in the status line' });
  const shown = await line();
  assert.ok(shown.text.includes(`${rogueName}\u2019s turn`), shown.text);
  assert.equal(shown.elements, 0, 'the status line holds no element the server named');
  await sleep(500);
  assert.equal(await game.js('window.pwned'), undefined);
  assert.equal(await game.js('document.querySelectorAll("img[src=x]").length'), 0);

  // And a script put into the page by other means (as markup slipped past would be) does not run.
  await game.js(`(() => { const s = document.createElement('script'); s.textContent = 'window.injected = 1';
    document.body.appendChild(s); })()`);
  await sleep(200);
  assert.equal(await game.js('window.injected'), undefined);
  // The one problem the page met is that refused script (the policy says so on the console).
  assert.ok(problems.every((p) => /Content Security Policy/.test(p)), problems.join('\n'));
});

test('a link naming a match server the site does not list is refused on the page; a listed one is used', async (t) => {
  // A server on another address of this machine: not the page's host.
  const rogue = await rogueServer(t, '127.0.0.2');
  {
    const { browser, url } = await start(t);
    const { page, game, problems } = await openPage(browser, phoneLandscape);
    await page.goto(`${url}?join=ABCDEFGH&server=${encodeURIComponent(rogue.url)}`);
    await game.ready();
    const message = await game.until("document.getElementById('online-message').textContent",
                                     { what: 'the refusal on the page' });
    assert.match(message, /does not list/);
    assert.ok(message.includes(rogue.url), message);
    assert.ok(await page.isVisible('#online-message'));
    await sleep(1500);
    assert.equal(rogue.connections, 0, 'the page never connected to the unlisted server');
    const online = (await game.state()).online;
    assert.ok(!online || online.phase === 'idle', JSON.stringify(online));
    assert.deepEqual(problems, []);
  }
  {
    // The same site with that server in its list (as its builder's --match-server puts it).
    const listed = mkdtempSync(path.join(tmpdir(), 'darts-site-'));
    t.after(() => rmSync(listed, { recursive: true, force: true }));
    cpSync(siteDir, listed, { recursive: true });
    for (const copy of ['index.html.gz', 'index.html.br']) rmSync(path.join(listed, copy), { force: true });
    const index = path.join(listed, 'index.html');
    const html = readFileSync(index, 'utf8');
    assert.ok(html.includes('<meta name="darts-match-servers" content="">'), 'the built page has its list of servers');
    writeFileSync(index, html.replace('<meta name="darts-match-servers" content="">',
                                      `<meta name="darts-match-servers" content="${rogue.url}">`));
    const { browser, url } = await start(t, { dir: listed });
    const { page, game } = await openPage(browser, phoneLandscape);
    await page.goto(`${url}?server=${encodeURIComponent(rogue.url)}`);
    await game.ready();

    await game.tapButton('PlayFriend');  // the game's own button opens the page's panel
    await page.tap('#online-host');
    await game.until("window.dartsState().online?.phase === 'playing'", { what: 'the listed server\'s match' });
    assert.equal(rogue.connections, 1);
  }
});
