// The three browser engines Debian ships, for the browser tests that run in each: chromium
// through playwright-core, Firefox ESR through its built-in WebDriver BiDi (a WebSocket, the ws
// package) and WebKitGTK through WebKitWebDriver (W3C WebDriver over HTTP). Each gives a tab
// with the same few calls the tests use:
//
//   goto(url), reload(), js(expression), tap(x, y), key(name), screenshot(), setViewport(w, h),
//   problems() (console errors and uncaught exceptions so far), close()
//
// Points are CSS pixels of the page's viewport. `touch` tells whether tap() is a touch: Firefox
// gets touch events from two profile settings; WebKitGTK's driver turns a touch into mouse
// events, so there a tap is the mouse's click.
//
// Both run in a window: Firefox's headless mode has no WebGL here, so without a display of its
// own the tests start a virtual one (Xvfb, which picks a free display number itself). Firefox's audio only starts with a sound output: a
// pulseaudio server with a null sink gives it one, started here when pulseaudio is installed.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import WebSocket from 'ws';
import { chromiumArgs, findChromium, Game } from './support.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function which(name) {
  try {
    return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim() || null;
  } catch {
    return null;
  }
}

const miniBrowser = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
                     '/usr/libexec/webkit2gtk-4.1/MiniBrowser'];

// Why an engine cannot run here, or null when it can.
export function missing(engine) {
  if (engine === 'chromium') return findChromium() ? null : 'chromium is not on PATH';
  if (!process.env.DISPLAY && !which('Xvfb')) return 'no display and no Xvfb to make one';
  if (engine === 'firefox') return which('firefox-esr') || which('firefox') ? null : 'firefox-esr is not installed';
  if (engine === 'webkit') return which('WebKitWebDriver') ? null : 'WebKitWebDriver (webkit2gtk-driver) is not installed';
  return `no such engine: ${engine}`;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The page's own record of what went wrong, for the engine whose driver has no log to read.
const recordProblems = `(() => {
  if (window.__problems) return;
  window.__problems = [];
  const error = console.error.bind(console);
  console.error = (...args) => { window.__problems.push('console: ' + args.join(' ')); error(...args); };
  window.addEventListener('error', (e) => window.__problems.push('exception: ' + e.message));
  window.addEventListener('unhandledrejection', (e) => window.__problems.push('exception: ' + (e.reason?.message ?? e.reason)));
})()`;

// ---- A virtual display, when there is none, for the whole test file ----------------------------

let display = null;
async function ensureDisplay() {
  if (process.env.DISPLAY) return process.env.DISPLAY;
  if (display) return display.name;
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp'],
                      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  child.unref();
  const number = await new Promise((resolve, reject) => {
    let said = '';
    child.stdio[3].on('data', (d) => {
      said += d.toString();
      if (said.includes('\n')) resolve(said.trim());
    });
    child.once('exit', (code) => reject(new Error(`Xvfb exited (${code})`)));
  });
  child.stdio[3].destroy();
  display = { child, name: `:${number}` };
  return display.name;
}

// ---- A sound output for Firefox: pulseaudio with a null sink, for the whole test file ----------

let pulse = null;
async function startPulse() {
  if (pulse) return pulse.server;
  if (!which('pulseaudio')) return null;
  const dir = mkdtempSync(path.join(tmpdir(), 'darts-pulse-'));
  const socket = path.join(dir, 'native');
  const child = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--disable-shm=yes', '--use-pid-file=no',
    '-L', 'module-null-sink sink_name=silent', '-L', `module-native-protocol-unix socket=${socket} auth-anonymous=1`],
  { env: { ...process.env, XDG_RUNTIME_DIR: dir, HOME: dir }, stdio: 'ignore' });
  child.unref();  // stopped when the tests' process exits, below
  pulse = { child, dir, server: `unix:${socket}` };
  for (let i = 0; i < 100; ++i) {
    try {
      execFileSync('sh', ['-c', `test -S '${socket}'`]);
      return pulse.server;
    } catch { await sleep(50); }
  }
  return pulse.server;
}
process.on('exit', () => {
  if (pulse) {
    pulse.child.kill();
    rmSync(pulse.dir, { recursive: true, force: true });
  }
  if (display) display.child.kill();
});

// ---- Firefox through WebDriver BiDi ---------------------------------------------------------

class BiDi {
  constructor(socket) {
    this.socket = socket;
    this.next = 1;
    this.waiting = new Map();
    this.listeners = [];
    socket.on('message', (data) => {
      const message = JSON.parse(data.toString());
      if (message.id !== undefined && this.waiting.has(message.id)) {
        const { resolve, reject } = this.waiting.get(message.id);
        this.waiting.delete(message.id);
        if (message.type === 'error') reject(new Error(`${message.error}: ${message.message}`));
        else resolve(message.result);
      } else if (message.type === 'event') {
        for (const listener of this.listeners) listener(message);
      }
    });
  }

  // Each command has a time limit, so a browser that stops answering fails the test with the
  // command it hung on.
  send(method, params = {}, seconds = 60) {
    const id = this.next++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiting.delete(id);
        reject(new Error(`Firefox gave no answer to ${method} within ${seconds} s`));
      }, seconds * 1000);
      this.waiting.set(id, { resolve: (v) => { clearTimeout(timer); resolve(v); },
                             reject: (e) => { clearTimeout(timer); reject(e); } });
      this.socket.send(JSON.stringify({ id, method, params }));
    });
  }
}

async function launchFirefox({ prefs = {}, scale = 1 } = {}) {
  const binary = which('firefox-esr') ?? which('firefox');
  const profile = mkdtempSync(path.join(tmpdir(), 'darts-firefox-'));
  const all = {
    // Touch events, as on a phone: the engine's own settings for them.
    'dom.w3c_touch_events.enabled': 1,
    'dom.maxtouchpoints.testing.value': 5,
    'browser.shell.checkDefaultBrowser': false,
    'browser.aboutwelcome.enabled': false,
    'datareporting.policy.dataSubmissionEnabled': false,
    'toolkit.telemetry.reportingpolicy.firstRun': false,
    'app.update.disabledForTesting': true,
    'browser.sessionstore.resume_from_crash': false,
    ...prefs,
  };
  writeFileSync(path.join(profile, 'user.js'),
                Object.entries(all).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});`).join('\n') + '\n');
  const port = await freePort();
  const env = { ...process.env, MOZ_CRASHREPORTER_DISABLE: '1', DISPLAY: await ensureDisplay() };
  const sound = await startPulse();
  if (sound) env.PULSE_SERVER = sound;
  const child = spawn(binary, ['--remote-debugging-port', String(port), '--profile', profile, '--no-remote', '--new-instance',
                               'about:blank'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let said = '';
  let socket;
  try {
    await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`Firefox did not start its WebDriver BiDi: ${said.slice(-500)}`)), 60000);
      child.stderr.on('data', (d) => {
        said += d.toString();
        if (said.includes('WebDriver BiDi listening on')) { clearTimeout(timer); resolve(); }
      });
      child.once('exit', (code) => { clearTimeout(timer); reject(new Error(`Firefox exited (${code}): ${said.slice(-500)}`)); });
    });
    child.stderr.resume();
    socket = new WebSocket(`ws://127.0.0.1:${port}/session`);
    await new Promise((resolve, reject) => { socket.once('open', resolve); socket.once('error', reject); });
  } catch (e) {
    child.kill('SIGKILL');
    rmSync(profile, { recursive: true, force: true });
    throw e;
  }
  const bidi = new BiDi(socket);
  await bidi.send('session.new', { capabilities: { alwaysMatch: { acceptInsecureCerts: false } } });
  await bidi.send('session.subscribe', { events: ['log.entryAdded'] });
  const tree = await bidi.send('browsingContext.getTree', {});
  const context = tree.contexts[0].context;
  const problems = [];
  bidi.listeners.push((m) => {
    if (m.method !== 'log.entryAdded' || m.params.source?.context !== context) return;
    if (m.params.type === 'javascript') problems.push(`exception: ${m.params.text}`);
    else if (m.params.level === 'error') problems.push(`console: ${m.params.text}`);
  });
  return {
    engine: 'firefox',
    touch: true,
    async goto(url) { await bidi.send('browsingContext.navigate', { context, url, wait: 'complete' }); },
    async reload() { await bidi.send('browsingContext.reload', { context, wait: 'complete' }); },
    async js(expression) {
      const r = await bidi.send('script.evaluate', {
        expression: `(async () => JSON.stringify(await (${expression})))()`,
        target: { context }, awaitPromise: true, userActivation: false, resultOwnership: 'none',
      });
      if (r.type === 'exception') throw new Error(`${expression}: ${r.exceptionDetails.text}`);
      return r.result.type === 'string' ? JSON.parse(r.result.value) : undefined;
    },
    async tap(x, y) {
      await bidi.send('input.performActions', { context, actions: [{ type: 'pointer', id: 'finger', parameters: { pointerType: 'touch' },
        actions: [{ type: 'pointerMove', x: Math.round(x), y: Math.round(y) }, { type: 'pointerDown', button: 0 },
                  { type: 'pause', duration: 30 }, { type: 'pointerUp', button: 0 }] }] });
    },
    async key(value) {
      await bidi.send('input.performActions', { context, actions: [{ type: 'key', id: 'keys',
        actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] }] });
    },
    async screenshot() {
      const { data } = await bidi.send('browsingContext.captureScreenshot', { context });
      return Buffer.from(data, 'base64');
    },
    async setViewport(width, height) {
      await bidi.send('browsingContext.setViewport', { context, viewport: { width, height }, devicePixelRatio: scale });
    },
    problems: () => [...problems],
    async close() {
      try { await bidi.send('session.end', {}, 15); } catch { /* it may already be going */ }
      socket.close();
      child.kill();
      await new Promise((resolve) => { if (child.exitCode !== null) resolve(); else child.once('exit', resolve); });
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// ---- WebKitGTK through WebKitWebDriver --------------------------------------------------------

// WebKitWebDriver and the MiniBrowser it starts, as one process group, stopped together.
const drivers = new Set();
const stopDriver = (driver) => {
  drivers.delete(driver);
  try { process.kill(-driver.pid, 'SIGTERM'); } catch { /* already gone */ }
};
process.on('exit', () => { for (const driver of drivers) stopDriver(driver); });

async function launchWebKit({ args = [], scale = 1 } = {}) {
  const binary = miniBrowser.find((p) => { try { execFileSync('test', ['-x', p]); return true; } catch { return false; } });
  const capabilities = { alwaysMatch: { 'webkitgtk:browserOptions': {
    binary, args: ['--automation', '--enable-write-console-messages-to-stdout=true', ...args] } } };
  const env = { ...process.env, DISPLAY: await ensureDisplay(), GDK_SCALE: String(scale) };
  let driver = null, base = null, session = null;
  // Every call has a time limit, so a browser that stops answering fails the test with the call
  // it hung on rather than at the suite's limit.
  const call = async (method, url, body, seconds = 60) => {
    const response = await fetch(base + url, { method, headers: { 'content-type': 'application/json' },
                                               body: body === undefined ? undefined : JSON.stringify(body),
                                               signal: AbortSignal.timeout(seconds * 1000) });
    const answer = await response.json();
    if (!response.ok) throw new Error(`WebKitWebDriver ${method} ${url}: ${answer.value?.error}: ${answer.value?.message}`);
    return answer.value;
  };
  // On a loaded machine a MiniBrowser now and then never reports for its session: that try is
  // stopped and another made, up to three.
  let lastError = null;
  for (let attempt = 0; attempt < 3 && !session; ++attempt) {
    const port = await freePort();
    driver = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore', env, detached: true });
    drivers.add(driver);
    base = `http://127.0.0.1:${port}`;
    const end = Date.now() + 40000;
    while (!session && Date.now() < end) {
      try {
        session = await call('POST', '/session', { capabilities }, 30);
      } catch (e) {
        lastError = e;
        if (!String(e.message).includes('fetch failed')) break;
        await sleep(50);
      }
    }
    if (!session) stopDriver(driver);
  }
  if (!session) throw new Error(`WebKitWebDriver gave no session: ${lastError?.message}`);
  const s = `/session/${session.sessionId}`;
  const js = async (expression) => {
    const value = await call('POST', `${s}/execute/async`, {
      script: `const done = arguments[arguments.length - 1];
               Promise.resolve().then(() => (${expression})).then((v) => done(JSON.stringify({ v })),
                                                                   (e) => done(JSON.stringify({ e: String(e) })));`,
      args: [] });
    const r = JSON.parse(value);
    if (r.e !== undefined) throw new Error(`${expression}: ${r.e}`);
    return r.v;
  };
  const pointer = (actions) => call('POST', `${s}/actions`, { actions: [{ type: 'pointer', id: 'mouse',
    parameters: { pointerType: 'mouse' }, actions }] });
  return {
    engine: 'webkit',
    touch: false,
    async goto(url) { await call('POST', `${s}/url`, { url }); await js(recordProblems); },
    async reload() { await call('POST', `${s}/refresh`, {}); await js(recordProblems); },
    js,
    async tap(x, y) {
      await pointer([{ type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport' },
                     { type: 'pointerDown', button: 0 }, { type: 'pause', duration: 30 }, { type: 'pointerUp', button: 0 }]);
    },
    async key(value) {
      await call('POST', `${s}/actions`, { actions: [{ type: 'key', id: 'keys',
        actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] }] });
    },
    async screenshot() { return Buffer.from(await call('GET', `${s}/screenshot`), 'base64'); },
    // The window's size: the driver has no viewport of its own.
    async setViewport(width, height) {
      const [w, h] = await js('[window.outerWidth - window.innerWidth, window.outerHeight - window.innerHeight]');
      await call('POST', `${s}/window/rect`, { width: width + w, height: height + h });
    },
    problems: async () => (await js('window.__problems ?? []')),
    async close() {
      try { await call('DELETE', s, undefined, 15); } catch { /* already gone */ }
      const gone = new Promise((resolve) => { if (driver.exitCode !== null) resolve(); else driver.once('exit', resolve); });
      stopDriver(driver);
      await gone;
    },
  };
}

// ---- chromium through playwright-core ---------------------------------------------------------

async function launchChromium({ noWebGL = false, touch = true, scale = 1 } = {}) {
  const browser = await chromium.launch({ executablePath: findChromium(), args: [...chromiumArgs,
    ...(noWebGL ? ['--disable-webgl', '--disable-3d-apis'] : [])] });
  const context = await browser.newContext({ viewport: { width: 844, height: 390 }, deviceScaleFactor: scale,
                                             hasTouch: touch, isMobile: touch });
  const page = await context.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`exception: ${e.message}`));
  const game = new Game(page, await context.newCDPSession(page));
  return {
    engine: 'chromium',
    touch,
    async goto(url) { await page.goto(url); },
    async reload() { await page.reload(); },
    js: (expression) => game.js(expression),
    tap: (x, y) => (touch ? page.touchscreen.tap(x, y) : page.mouse.click(x, y)),
    key: (value) => page.keyboard.press(value),
    screenshot: () => page.screenshot(),
    setViewport: (width, height) => page.setViewportSize({ width, height }),
    problems: () => [...problems],
    close: () => browser.close(),
  };
}

// A tab in `engine` ('chromium', 'firefox' or 'webkit'), closed after the test (`t`, or by the
// caller when null). `noWebGL` starts the engine with WebGL turned off in its own settings;
// `scale` is the device pixel ratio (WebKitGTK's comes from GTK's whole-number GDK_SCALE).
export async function openTab(t, engine, { noWebGL = false, scale = 1 } = {}) {
  const tab = engine === 'chromium' ? await launchChromium({ noWebGL, scale })
    : engine === 'firefox' ? await launchFirefox({ prefs: noWebGL ? { 'webgl.disabled': true } : {}, scale })
      : await launchWebKit({ args: noWebGL ? ['--enable-webgl=false'] : [], scale });
  t?.after(() => tab.close());
  return tab;
}

