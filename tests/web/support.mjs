// Shared by the browser tests: Debian's chromium through playwright-core, the game's web site
// from web/serve.mjs, and a phone's touches on the game's 800x600 layout.
//
//   DARTS_WEB_DIR: the web site (build-web/site).
//
// The game is read through CDP's Runtime.evaluate with userGesture false: playwright's own
// page.evaluate counts as a user activation, which would let the page start its sound without
// any touch and hide the very fault the audio test is there for.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from '../../web/serve.mjs';

export const siteDir = process.env.DARTS_WEB_DIR;

export const GameState = { Selecting: -1, Aiming: 0, HorizontalGauge: 1, VerticalGauge: 2, Flight: 3, TurnPause: 4,
                           Falling: 5, LegOver: 6 };

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* not this one */ }
  }
  return null;
}

export const chromiumArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
                             '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// A browser and a server for one test file; both closed after it.
export async function start(t, { browserArgs = [], dir = siteDir } = {}) {
  assert.ok(dir && existsSync(path.join(dir, 'index.html')), `no web site in ${dir}`);
  const executablePath = findChromium();
  assert.ok(executablePath, 'chromium is not on PATH');
  const server = await serve(dir);
  const browser = await chromium.launch({ executablePath, args: [...chromiumArgs, ...browserArgs] });
  t.after(async () => { await browser.close(); server.close(); });
  return { browser, url: `http://127.0.0.1:${server.address().port}/` };
}

export const phoneLandscape = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
export const phonePortrait = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

// A page with the problems it shows collected: console errors, uncaught exceptions, failed
// requests and answers of 400 and above.
export async function openPage(browser, contextOptions) {
  const context = await browser.newContext(contextOptions);
  const page = await context.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`exception: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()} (${r.failure()?.errorText})`));
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`answer ${r.status()}: ${r.url()}`); });
  const cdp = await context.newCDPSession(page);
  const game = new Game(page, cdp);
  return { context, page, problems, game };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// For each CSS px box of the screenshot: the height of its ink in CSS px (the rows from the first
// to the last that hold at least two pixels far in brightness from the box's usual one) and the
// contrast of that ink against the usual colour, by the relative luminance of the two. Runs in
// the page, on a screenshot taken at device pixel ratio `ratio`. `inset` leaves a box's own edge out (a button's rim and round corners); `far` is how
// far in brightness (0-255) ink stands from the usual, 40 unless given.
export async function readInk(game, png, boxes, ratio) {
  return game.js(`(async () => {
    const image = new Image();
    image.src = 'data:image/png;base64,${png.toString('base64')}';
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const g = canvas.getContext('2d', { willReadFrequently: true });
    g.drawImage(image, 0, 0);
    const linear = (c) => { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
    return ${JSON.stringify(boxes)}.map(({ css: [x, y, w, h], inset, far: apart = 40 }) => {
      const [x0, y0, x1, y1] = [x + inset[0], y + inset[1], x + w - inset[0], y + h - inset[1]]
        .map((v) => Math.round(v * ${ratio}));
      const width = Math.max(1, Math.min(canvas.width, x1) - Math.max(0, x0));
      const height = Math.max(1, Math.min(canvas.height, y1) - Math.max(0, y0));
      const data = g.getImageData(Math.max(0, x0), Math.max(0, y0), width, height).data;
      const lum = new Float32Array(width * height), luma = new Float32Array(width * height);
      for (let i = 0; i < lum.length; ++i) {
        const [r, gr, b] = [data[4 * i], data[4 * i + 1], data[4 * i + 2]];
        lum[i] = 0.2126 * linear(r) + 0.7152 * linear(gr) + 0.0722 * linear(b);
        luma[i] = 0.299 * r + 0.587 * gr + 0.114 * b;
      }
      const order = Array.from(lum.keys()).sort((a, b) => lum[a] - lum[b]);
      const usual = order[order.length >> 1];
      const ink = (i) => Math.abs(luma[i] - luma[usual]) > apart;
      let top = -1, bottom = -1, runTop = -1, clear = 0;
      const far = [], runs = [];
      for (let row = 0; row <= height; ++row) {
        let count = 0;
        if (row < height)
          for (let col = 0; col < width; ++col) if (ink(row * width + col)) { ++count; far.push(row * width + col); }
        if (count >= 2) {
          if (top < 0) top = row;
          bottom = row;
          if (runTop < 0) runTop = row;
          clear = 0;
        } else if (runTop >= 0 && (++clear > 2 || row === height)) {
          // A run of rows with ink, apart from the next by clear rows: one line of a picture.
          const tall = row - clear + 1 - runTop;
          if (tall >= 4) runs.push(tall / ${ratio});
          runTop = -1;
          clear = 0;
        }
      }
      if (top < 0) return { tall: 0, contrast: 1, runs };
      // The ink's own colour: the one farthest from the usual among the ink, leaving out the
      // farthest tenth (a dot of another colour).
      far.sort((a, b) => Math.abs(lum[a] - lum[usual]) - Math.abs(lum[b] - lum[usual]));
      const text = far[Math.floor(far.length * 0.9)];
      const [light, dark] = [Math.max(lum[text], lum[usual]), Math.min(lum[text], lum[usual])];
      return { tall: (bottom - top + 1) / ${ratio}, contrast: (light + 0.05) / (dark + 0.05), runs };
    });
  })()`);
}

export class Game {
  // A playwright page and its CDP session; or a tab of tests/web/engines.mjs, which has its own
  // js() and tap().
  constructor(page, cdp = null) {
    this.page = page;
    this.cdp = cdp;
  }

  // A tap at a point of the page (CSS pixels): a finger's, or the mouse's where there is no touch.
  tapAt(x, y) { return this.cdp ? this.page.touchscreen.tap(x, y) : this.page.tap(x, y); }

  // Evaluates `expression` in the page without giving it a user activation.
  async js(expression) {
    if (!this.cdp) return this.page.js(expression);
    const { result, exceptionDetails } = await this.cdp.send('Runtime.evaluate', {
      expression, returnByValue: true, awaitPromise: true, userGesture: false,
    });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  }

  async until(expression, { timeout = 20000, what = expression } = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      const value = await this.js(expression);
      if (value) return value;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await sleep(25);
    }
  }

  async ready() {
    await this.until('window.dartsReady === true || window.dartsError !== null', { timeout: 30000, what: 'the first frame' });
    const error = await this.js('window.dartsError');
    assert.equal(error, null, `the page reported a failure: ${error}`);
  }

  state() { return this.js('window.dartsState()'); }

  // Waits until the game has run `count` more frames, so that the keys and taps sent before
  // now have been taken: the page queues them and the game reads the queue once a frame.
  async framesPass(count = 2) {
    const from = (await this.state()).frame;
    await this.until(`window.dartsState().frame >= ${from + count}`, { what: `${count} more frames` });
  }
  async fields() { return (await this.state()).fields; }

  async fieldsWhen(check, what, timeout = 20000) {
    const end = Date.now() + timeout;
    for (;;) {
      const f = await this.fields();
      if (check(f)) return f;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}; state ${f.gameState}, player ${f.currentPlayer}`);
      await sleep(20);
    }
  }

  // The canvas on the page, in CSS pixels.
  canvasBox() {
    return this.js("(() => { const r = document.getElementById('canvas').getBoundingClientRect(); " +
                   'return { x: r.x, y: r.y, width: r.width, height: r.height }; })()');
  }

  // A finger's tap at a point of the game's 800x600 layout, origin top left.
  async tapLayout(x, y) {
    const box = await this.canvasBox();
    await this.tapAt(box.x + x / 800 * box.width, box.y + y / 600 * box.height);
  }

  // A tap on a button of the last repaint by its name (rect in 800x600 units, origin top left),
  // as the driver's tap-button finds it: 'NAME', or 'NAME:N' for the N-th of several of that name.
  async tapButton(name) {
    const [base, number] = name.split(':');
    const s = await this.state();
    const named = s.gui.filter((item) => item.button === base);
    const shown = JSON.stringify(s.gui.filter((i) => i.button).map((i) => i.button));
    assert.ok(named.length > 0, `no ${base} button on the screen (buttons: ${shown})`);
    assert.ok(number !== undefined || named.length === 1, `${named.length} buttons named ${base}: say which`);
    const button = named[number === undefined ? 0 : Number(number) - 1];
    assert.ok(button, `${name}: the screen has ${named.length} buttons named ${base}`);
    const [x, y, w, h] = button.rect;
    await this.tapLayout(x + w / 2, y + h / 2);
  }

  // The centre of a named area ("T20", "D16", "S05", "S25" outer bull, "D25" bull) from the
  // computer's aim table: per number its single, double and treble point on the 800x600 screen,
  // origin bottom left, three digits each; entry 0 holds the outer bull and the bull.
  static aimPoint(table, area) {
    const number = Number(area.slice(1));
    const entry = table[number === 25 ? 0 : number];
    const points = entry.match(/\d{3}/g).map(Number);
    const pick = { S: 0, D: 1, T: 2 }[area[0]];
    return [points[2 * pick], 600 - points[2 * pick + 1]];
  }

  // Where a sensible player aims with this count left: treble 20 while far out, then a set-up
  // single, then the double that finishes.
  static chooseTarget(remaining) {
    const name = (ring, n) => ring + String(n).padStart(2, '0');
    const scoring = (points) => {
      if (points < 1) return null;
      if (points <= 20) return name('S', points);
      if (points % 3 === 0 && points / 3 <= 20) return name('T', points / 3);
      if (points % 2 === 0 && points / 2 <= 20) return name('D', points / 2);
      if (points === 25) return 'S25';
      return null;
    };
    if (remaining === 50) return 'D25';
    if (remaining <= 40 && remaining % 2 === 0) return name('D', remaining / 2);
    if (remaining > 100) return 'T20';
    for (const leave of [40, 32, 24, 16]) {
      const shot = scoring(remaining - leave);
      if (shot) return shot;
    }
    return remaining > 40 ? 'T20' : 'S01';
  }

  // Stops a sweeping gauge at its centre (0.25). A tap sent from outside the page reaches the
  // game tens, on a loaded machine hundreds, of milliseconds after the decision, while the gauge
  // sweeps on: the darts would land wherever the machine's load put them. So the stop is timed in
  // the page, frame by frame: the finger's release is handed to the game's input listeners in the
  // frame whose gauge value is nearest the centre, and the game takes it at its next frame, before
  // the gauge moves again.
  stopGauge(field, state) {
    return this.js(`new Promise((resolve, reject) => {
      const end = Date.now() + 10000;
      let last = null;
      const release = () => {
        const r = document.getElementById('canvas').getBoundingClientRect();
        const at = { bubbles: true, button: 0, clientX: r.left / 2, clientY: r.top + r.height / 2 };
        document.body.dispatchEvent(new MouseEvent('mousedown', at));
        document.body.dispatchEvent(new MouseEvent('mouseup', at));
      };
      const frame = () => {
        const f = window.dartsState().fields;
        if (f.gameState !== ${state}) { reject(new Error('the ${field} gauge is not sweeping')); return; }
        // The gauge starts at the centre: it is stopped when it comes back, in the frame nearest
        // the centre (this one if the next step would overshoot by more, else the next).
        const off = f.${field} - 0.25;
        const step = last === null ? 0 : off - last;
        const crossed = last !== null && off * last <= 0 && last !== 0;
        const nearest = off * step < 0 && Math.abs(off) <= Math.abs(step) / 2;
        if (crossed || nearest || Date.now() > end) {
          release();
          resolve(off + 0.25);
          return;
        }
        last = off;
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    })`);
  }

  // Player 1's darts by touch until `done(state)` says so, each thrown at `aim(fields)`, waiting
  // while the other player throws; `after(fields, darts)` runs once each dart has left the hand.
  // Returns the number of darts thrown.
  async throwUntil(done, aim, { limitMs = 240000, what = 'the game', after = null, byTouch = () => false } = {}) {
    const end = Date.now() + limitMs;
    let darts = 0;
    for (;;) {
      const s = await this.state();
      if (done(s)) return darts;
      assert.ok(Date.now() < end, `${what} ends within ${limitMs / 1000} s (${darts} darts so far)`);
      const f = s.fields;
      if (f.currentPlayer !== 1 || f.gameState !== GameState.Aiming) {
        await sleep(40);
        continue;
      }
      const thrown = await this.throwDart(aim(f), { byTouch: byTouch(darts) });
      darts += 1;
      if (after) await after(thrown, darts);
    }
  }

  // One dart of the touch player: a tap on the area, then the two gauges stopped at their
  // centres; or, `byTouch`, each gauge stopped at once by a finger's tap in the margin beside the
  // game, wherever it stands. Returns once the dart has left the hand.
  async throwDart(area, { byTouch = false } = {}) {
    const f = await this.fields();
    const [x, y] = Game.aimPoint(f.computerAimTable, area);
    await this.tapLayout(x, y);
    const stop = async (field, state) => {
      if (!byTouch) return this.stopGauge(field, state);
      const box = await this.canvasBox();
      assert.ok(box.x >= 20, 'the page has a margin beside the game');
      return this.tapAt(box.x / 2, box.y + box.height / 2);
    };
    await this.fieldsWhen((g) => g.gameState === GameState.HorizontalGauge, `the sideways gauge after aiming at ${area}`);
    await stop('horizontalAim', GameState.HorizontalGauge);
    await this.fieldsWhen((g) => g.gameState === GameState.VerticalGauge, 'the up-and-down gauge');
    await stop('verticalAim', GameState.VerticalGauge);
    return this.fieldsWhen((g) => g.gameState !== GameState.VerticalGauge, 'the throw');
  }
}
