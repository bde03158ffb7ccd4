// Lighthouse's performance audit of the game's web site, served from this machine, in the
// chromium the browser tests use, with Lighthouse's default mobile profile (a mid-range phone:
// 4x CPU slowdown, a slow 4G link, simulated), each run in a browser of its own. Prints the
// performance score and the figures a phone player waits for: the longest main-thread task (and
// the three longest, with what Lighthouse puts them down to), the total blocking time, first and
// largest contentful paint, and the game's own first frame.
//
//   node tests/web/lighthouse.mjs [SITE_DIR] [--runs N] [--json FILE]
//   (or bash scripts/lighthouse.sh, which builds nothing and runs this)
//
// A benchmark, not a test: it prints numbers and asserts nothing. With --runs N it audits N
// times and prints each run and the medians. --json writes the last run's whole report.
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import lighthouse from 'lighthouse';
import * as chromeLauncher from 'chrome-launcher';
import { serve } from '../../web/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args.splice(at, 2)[1] : fallback;
};
const runs = Number(option('--runs', '1'));
const jsonOut = option('--json', null);
const site = path.resolve(args[0] ?? process.env.DARTS_WEB_DIR ?? path.join(here, '..', '..', 'build-web', 'site'));
if (!Number.isInteger(runs) || runs < 1 || runs > 20) {
  console.error('lighthouse.mjs: --runs takes 1 to 20');
  process.exit(2);
}

const chromePath = process.env.CHROMIUM ?? execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'])
  .toString().trim();
const server = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/`;

// The same software WebGL as the browser tests, so that a machine without a GPU runs it too. Each
// run has a browser of its own, as Lighthouse's own command does: a first visit to the game is a
// first start of the browser's GPU process too.
const launch = () => chromeLauncher.launch({
  chromePath,
  chromeFlags: ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
});

const ms = (v) => (v == null ? '-' : `${Math.round(v)} ms`);
const median = (values) => {
  const sorted = values.filter((v) => v != null).sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)] : null;
};

const results = [];
try {
  for (let run = 0; run < runs; ++run) {
    const chrome = await launch();
    let lhr, report;
    try {
      ({ lhr, report } = await lighthouse(url, {
        port: chrome.port, onlyCategories: ['performance'], output: 'json', logLevel: 'error',
      }));
    } finally {
      await chrome.kill();
    }
    const audit = (id) => lhr.audits[id];
    // The longest task as Lighthouse counts it on the slowed-down phone (its long-tasks audit
    // lists every task over 50 ms with the slowdown applied).
    const tasks = audit('long-tasks')?.details?.items ?? [];
    const longest = tasks.reduce((m, t) => Math.max(m, t.duration ?? 0), 0);
    const result = {
      score: Math.round((lhr.categories.performance.score ?? 0) * 100),
      longestTask: tasks.length ? longest : null,
      longTasks: tasks.length,
      tbt: audit('total-blocking-time')?.numericValue,
      fcp: audit('first-contentful-paint')?.numericValue,
      lcp: audit('largest-contentful-paint')?.numericValue,
      tti: audit('interactive')?.numericValue,
      mainThread: audit('mainthread-work-breakdown')?.numericValue,
    };
    results.push(result);
    if (jsonOut && run === runs - 1) writeFileSync(jsonOut, report);
    if (lhr.runtimeError) console.error(`run ${run + 1}: ${lhr.runtimeError.code}: ${lhr.runtimeError.message}`);
    console.log(`run ${run + 1}: performance ${result.score}, longest task ${ms(result.longestTask)} ` +
                `(${result.longTasks} over 50 ms), total blocking time ${ms(result.tbt)}, main thread ${ms(result.mainThread)}, ` +
                `first contentful paint ${ms(result.fcp)}, largest ${ms(result.lcp)}, interactive ${ms(result.tti)}`);
    // The three longest, by the script Lighthouse puts each down to ("Unattributable": none of
    // the page's, the browser's own work or a wait for its GPU process; a blob: address is the
    // game's script), at their time in Lighthouse's simulated start.
    const three = [...tasks].sort((a, b) => (b.duration ?? 0) - (a.duration ?? 0)).slice(0, 3);
    console.log('  longest: ' + three.map((t) => `${ms(t.duration)} at ${ms(t.startTime)} ` +
                `(${String(t.url).startsWith('blob:') ? 'the game' : t.url === url ? 'the page' : t.url})`).join(', '));
  }
} finally {
  server.close();
}

if (runs > 1) {
  const m = (key) => median(results.map((r) => r[key]));
  console.log(`median of ${runs}: performance ${m('score')}, longest task ${ms(m('longestTask'))}, ` +
              `total blocking time ${ms(m('tbt'))}, main thread ${ms(m('mainThread'))}, first contentful paint ${ms(m('fcp'))}, ` +
              `largest ${ms(m('lcp'))}, interactive ${ms(m('tti'))}`);
}
