// How long a phone waits for the game: the time from navigation to the first frame drawn
// (the page's dartsFirstFrameMs), on localhost and on a Fast-3G-like link (1.6 Mbps down, 750
// kbps up, 150 ms latency) two ways: the browser's network emulation (CDP), which slows the
// page's own fetches only, and a throttling proxy (bench/web/throttle.mjs), which slows every
// fetch, the service worker's too; first visit (empty cache, no service worker) and repeat visit
// (the service worker's cache), each the median of five runs.
//
//   node bench/web-first-frame.mjs [SITE_DIR] [--runs N] [--localhost]   (--localhost: no Fast 3G)
//
// A benchmark, not a test: it prints numbers and asserts nothing. It needs the browser tests'
// playwright-core (tests/web, npm ci) and Debian's chromium.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from '../tests/web/node_modules/playwright-core/index.mjs';
import { serve } from '../web/serve.mjs';
import { throttle } from './web/throttle.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const at = args.indexOf('--runs');
const runs = at >= 0 ? Number(args.splice(at, 2)[1]) : 5;
const localOnly = args.includes('--localhost');
if (localOnly) args.splice(args.indexOf('--localhost'), 1);
const site = args[0] ?? path.join(here, '..', 'build-web', 'site');

// The game's own share of the wait: from the moment the program starts main() (emscripten's
// onRuntimeInitialized comes just before it) to its first frame, which is the scene's load
// and one frame. Noted by wrapping the page's Module object as the page sets it.
const timeMain = () => {
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: (m) => {
      module = m;
      if (!m || m.dartsTimed) return;
      m.dartsTimed = true;
      const firstFrame = m.onFirstFrame;
      m.onRuntimeInitialized = () => { window.dartsMainStartMs = performance.now(); };
      m.onFirstFrame = () => { window.dartsMainFirstFrameMs = performance.now(); if (firstFrame) firstFrame(); };
    },
  });
};

const fast3g = { latencyMs: 150, downBps: 1.6e6, upBps: 750e3 };
const allProfiles = [
  { name: 'localhost', conditions: null },
  { name: 'Fast 3G, page only (CDP)',
    conditions: { offline: false, latency: fast3g.latencyMs, downloadThroughput: fast3g.downBps / 8,
                  uploadThroughput: fast3g.upBps / 8 } },
  { name: 'Fast 3G, every fetch (proxy)', conditions: null, proxy: fast3g },
];
const profiles = localOnly ? allProfiles.slice(0, 1) : allProfiles;
const phone = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

const executablePath = process.env.CHROMIUM ?? execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();
const server = await serve(site);
const direct = `http://127.0.0.1:${server.address().port}/`;
let url = direct;
const browser = await chromium.launch({
  executablePath,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

async function visit(page) {
  await page.goto(url);
  await page.waitForFunction(() => window.dartsReady === true || window.dartsError !== null, null, { timeout: 120000 });
  const [ms, error, transferred, main] = await page.evaluate(() => [window.dartsFirstFrameMs, window.dartsError,
    performance.getEntriesByType('resource').reduce((sum, e) => sum + e.transferSize, 0) +
    performance.getEntriesByType('navigation').reduce((sum, e) => sum + e.transferSize, 0),
    window.dartsMainFirstFrameMs - window.dartsMainStartMs]);
  if (error) throw new Error(`the page failed: ${error}`);
  return { ms, transferred, main };
}

async function throttledPage(context, conditions) {
  await context.addInitScript(timeMain);
  const page = await context.newPage();
  if (conditions) {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', conditions);
  }
  return page;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const rows = [];
for (const profile of profiles) {
  // A proxy of its own is another origin: a service worker and cache of its own too.
  const proxy = profile.proxy ? await throttle({ port: server.address().port, ...profile.proxy }) : null;
  url = proxy ? `http://127.0.0.1:${proxy.address().port}/` : direct;
  const first = [];
  for (let i = 0; i < runs; ++i) {
    const context = await browser.newContext(phone);
    first.push(await visit(await throttledPage(context, profile.conditions)));
    await context.close();
  }
  // Repeat visits: one visit installs the service worker and fills its cache, then each run is
  // a new tab of the same browser profile.
  const context = await browser.newContext(phone);
  const warm = await throttledPage(context, profile.conditions);
  await visit(warm);
  await warm.evaluate(() => navigator.serviceWorker.ready);
  await warm.close();
  const repeat = [];
  for (let i = 0; i < runs; ++i) {
    const page = await throttledPage(context, profile.conditions);
    repeat.push(await visit(page));
    await page.close();
  }
  await context.close();
  proxy?.close();
  for (const [visitName, results] of [['first visit', first], ['repeat visit', repeat]]) {
    rows.push({ profile: profile.name, visit: visitName, ms: median(results.map((r) => r.ms)),
                all: results.map((r) => Math.round(r.ms)), kb: median(results.map((r) => r.transferred)) / 1024,
                main: median(results.map((r) => r.main)) });
  }
}
await browser.close();
server.close();

console.log(`first drawn frame after navigation, median of ${runs} runs (phone 844x390 at 3x, swiftshader)`);
console.log(`${'network'.padEnd(30)} ${'visit'.padEnd(13)} ${'median ms'.padStart(9)}  ${'transferred KB'.padStart(14)}  ${'main() ms'.padStart(9)}  runs (ms)`);
for (const r of rows)
  console.log(`${r.profile.padEnd(30)} ${r.visit.padEnd(13)} ${String(Math.round(r.ms)).padStart(9)}  ${r.kb.toFixed(1).padStart(14)}  ${String(Math.round(r.main)).padStart(9)}  ${r.all.join(' ')}`);
console.log('main() ms: from the start of main() to its first frame (the scene\'s load and one frame), median');
