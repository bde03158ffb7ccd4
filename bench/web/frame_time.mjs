// The browser build's frame time in Debian's chromium (software WebGL through swiftshader): the
// page is served, a 501 leg started with a touch, and the time between animation frames measured
// while the board is on screen, at device pixel ratios 1, 2 and 3.
//
//   node bench/web/frame_time.mjs WEB_DIR [FRAMES]
// (playwright-core comes from tests/web: run `npm ci` there first.)
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../tests/web/package.json'));
const { chromium } = require('playwright-core');
const { serve } = await import(path.join(here, '../../web/serve.mjs'));

const webDir = process.argv[2];
const frames = Number(process.argv[3] || 240);
if (!webDir) {
  console.error('usage: node bench/web/frame_time.mjs WEB_DIR [FRAMES]');
  process.exit(2);
}
const executablePath = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser']).toString().trim();
const server = await serve(webDir);
const browser = await chromium.launch({
  executablePath,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
try {
  for (const scale of [1, 2, 3]) {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 }, deviceScaleFactor: scale,
                                               hasTouch: true, isMobile: true });
    const page = await context.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    await page.waitForFunction(() => window.dartsReady === true, null, { timeout: 30000 });
    // The 501 button where the game drew it (800x600 units, origin top left).
    const box = await page.locator('#canvas').boundingBox();
    const [x, y, w, h] = await page.evaluate(() => window.dartsState().gui.find((g) => g.button === 'Play501').rect);
    await page.touchscreen.tap(box.x + (x + w / 2) / 800 * box.width, box.y + (y + h / 2) / 600 * box.height);
    await page.waitForFunction(() => window.dartsState().fields.gameState === 0);
    const times = await page.evaluate((count) => new Promise((resolve) => {
      const stamps = [];
      const step = (t) => {
        stamps.push(t);
        if (stamps.length > count) resolve(stamps.slice(1).map((s, i) => s - stamps[i]).sort((a, b) => a - b));
        else requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    }), frames);
    const at = (q) => times[Math.floor(q * (times.length - 1))].toFixed(1);
    console.log(`device scale ${scale}: frame ms median ${at(0.5)}  p95 ${at(0.95)}  (${(1000 / at(0.5)).toFixed(0)} fps)`);
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}
