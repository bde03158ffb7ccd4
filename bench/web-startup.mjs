// The browser's start-up as a slow phone runs it: chromium with its processor slowed down four
// times (as Lighthouse's mobile profile does), the site served on this machine, a first visit.
// Prints, for each run, every main-thread task over 50 ms from the navigation to the first frame
// and a few seconds after it (the browser's long-task timeline) and the time to the first frame;
// then the medians.
//
//   node bench/web-startup.mjs [SITE_DIR] [--runs N] [--slowdown X]
//
// A benchmark, not a test: it prints numbers and asserts nothing. It needs the browser tests'
// playwright-core (tests/web, npm ci) and Debian's chromium.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from '../tests/web/node_modules/playwright-core/index.mjs';
import { serve } from '../web/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args.splice(at, 2)[1] : fallback;
};
const runs = Number(option('--runs', '5'));
const slowdown = Number(option('--slowdown', '4'));
const site = args[0] ?? path.join(here, '..', 'build-web', 'site');

// Long tasks are noted from the start of the page, before any of its own script runs.
const watchTasks = () => {
  window.dartsLongTasks = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.dartsLongTasks.push({ start: e.startTime, duration: e.duration });
  }).observe({ type: 'longtask', buffered: true });
};

const executablePath = process.env.CHROMIUM ?? execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();
const server = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

const median = (values) => {
  const sorted = values.filter((v) => v != null).sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)] : null;
};
const ms = (v) => (v == null ? '-' : `${Math.round(v)} ms`);

const results = [];
try {
  for (let run = 0; run < runs; ++run) {
    const context = await browser.newContext({ viewport: { width: 844, height: 390 }, deviceScaleFactor: 1,
                                               hasTouch: true, isMobile: true });
    await context.addInitScript(watchTasks);
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: slowdown });
    await page.goto(url);
    await page.waitForFunction(() => window.dartsReady === true || window.dartsError !== null, null,
                               { timeout: 180000 });
    await page.waitForTimeout(1000 * slowdown);
    const seen = await page.evaluate(() => ({
      error: window.dartsError,
      firstFrame: window.dartsFirstFrameMs,
      // Each long task with the game's steps inside it (the page's "darts: NAME" measures).
      tasks: window.dartsLongTasks.map((t) => ({ ...t, steps: performance.getEntriesByType('measure')
        .filter((m) => m.name.startsWith('darts: ') && m.startTime >= t.start - 1 && m.startTime + m.duration <= t.start + t.duration + 1)
        .map((m) => `${m.name.slice(7)} ${Math.round(m.duration)}`) })),
    }));
    await context.close();
    if (seen.error) throw new Error(`the page failed: ${seen.error}`);
    const longest = seen.tasks.reduce((m, t) => Math.max(m, t.duration), 0);
    results.push({ firstFrame: seen.firstFrame, longest, blocking: seen.tasks.reduce((s, t) => s + t.duration - 50, 0) });
    console.log(`run ${run + 1}: first frame ${ms(seen.firstFrame)}, longest task ${ms(longest)}, ` +
                `${seen.tasks.length} tasks over 50 ms: ` +
                seen.tasks.map((t) => `${ms(t.duration)} at ${ms(t.start)}${t.steps.length ? ` (${t.steps.join(', ')})` : ''}`).join(', '));
  }
} finally {
  await browser.close();
  server.close();
}
if (runs > 1) {
  const m = (key) => median(results.map((r) => r[key]));
  console.log(`median of ${runs} (${slowdown}x slowdown): first frame ${ms(m('firstFrame'))}, longest task ` +
              `${ms(m('longest'))}, blocking time over 50 ms ${ms(m('blocking'))}`);
}
