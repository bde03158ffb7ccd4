// How close the browser's pictures and sounds come to the desktop's, in figures:
//
//   node bench/web-quality.mjs [--web-assets DIR] [--site DIR] [--no-browser]
//
// - colours along a gradient: the distinct colours along the middle row (the middle column of
//   an upright texture) of the gauges, a button and a panel, in the desktop's texture
//   (assets/textures) and in the browser's copy (build/web-assets, made by make_web_assets);
// - sharpness: the browser's texels per unit of the 800x600 layout (the desktop's art has 2),
//   against the device pixels a unit covers on a phone held sideways (844x390: the 4:3 game is
//   390 CSS px tall, 0.65 CSS px a unit) at pixel ratios 2 and 3;
// - sounds: the signal-to-noise ratio of each sound the game made in the browser (read from the
//   running game in Debian's chromium) against the desktop's file, and how long making them took.
//
// A measurement, not a test: it prints figures and asserts nothing.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, '..');
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args.splice(at, 2)[1] : fallback;
};
const webAssets = option('--web-assets', path.join(root, 'build', 'web-assets'));
const site = option('--site', path.join(root, 'build-web', 'site'));
const withBrowser = !args.includes('--no-browser');

// A PNG's pixels as RGBA bytes: 8-bit grey, RGB, RGBA and palette images of 1 to 8 bits, which
// is what stb and pngquant write.
export function decodePng(bytes) {
  let at = 8;
  let width = 0, height = 0, depth = 0, type = 0, palette = null, alpha = null;
  const idat = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const name = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (name === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      type = body[9];
      if (body[12] !== 0) throw new Error('interlaced PNGs are not read here');
    } else if (name === 'PLTE') palette = body;
    else if (name === 'tRNS') alpha = body;
    else if (name === 'IDAT') idat.push(body);
    at += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[type];
  const bitsPerPixel = channels * depth;
  const stride = Math.ceil(width * bitsPerPixel / 8);
  const step = Math.max(1, bitsPerPixel >> 3);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= step ? rows[y * stride + x - step] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= step && y > 0 ? rows[(y - 1) * stride + x - step] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = v & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const o = (y * width + x) * 4;
      if (type === 3) {
        const bit = x * depth;
        const index = (rows[y * stride + (bit >> 3)] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
        rgba[o] = palette[3 * index]; rgba[o + 1] = palette[3 * index + 1]; rgba[o + 2] = palette[3 * index + 2];
        rgba[o + 3] = alpha && index < alpha.length ? alpha[index] : 255;
      } else {
        const p = y * stride + x * channels;
        const grey = type === 0 || type === 4;
        rgba[o] = rows[p]; rgba[o + 1] = rows[grey ? p : p + 1]; rgba[o + 2] = rows[grey ? p : p + 2];
        rgba[o + 3] = type === 6 ? rows[p + 3] : type === 4 ? rows[p + 1] : 255;
      }
    }
  }
  return { width, height, rgba };
}

// The distinct colours along a line of the image that shows (alpha above zero): the row at a
// fraction of its height, or the column at a fraction of its width.
function coloursAlong(image, { axis, at }) {
  const column = axis === 'column';
  const n = column ? image.height : image.width;
  const fixed = Math.min(Math.floor((column ? image.width : image.height) * at), (column ? image.width : image.height) - 1);
  const seen = new Set();
  for (let i = 0; i < n; ++i) {
    const [x, y] = column ? [fixed, i] : [i, fixed];
    const o = (y * image.width + x) * 4;
    if (image.rgba[o + 3] > 0) seen.add(image.rgba.readUInt32BE(o));
  }
  return seen.size;
}

// Each texture's gradient: the line across it that a player sees shade from one colour to the
// next (a gauge's ramp along it; a plate's shading down it, beside the text). The glyph atlas has
// no gradient: only its texels are counted.
const textures = [
  { name: 'gauge_bar_horizontal', line: { axis: 'row', at: 0.5 } },
  { name: 'gauge_bar_vertical', line: { axis: 'column', at: 0.5 } },
  { name: 'button_301', line: { axis: 'column', at: 0.1 } },
  { name: 'option_face', line: { axis: 'column', at: 0.1 } },
  { name: 'panel_player1', line: { axis: 'column', at: 0.5 } },
  { name: 'digit_p1_5', line: { axis: 'column', at: 0.5 } },
  { name: 'start_screen', line: { axis: 'column', at: 0.1 } },
  { name: 'font_atlas', line: null },
];
const cssPerUnit = 390 / 600;
console.log('textures: colours along a gradient, and texels per layout unit (a phone sideways needs ' +
            `${(2 * cssPerUnit).toFixed(2)} at pixel ratio 2, ${(3 * cssPerUnit).toFixed(2)} at 3)`);
console.log(`${'texture'.padEnd(22)} ${'line'.padEnd(12)} ${'desktop'.padStart(8)} ${'browser'.padStart(8)} ${'share'.padStart(6)} ${'texels/unit'.padStart(12)}`);
for (const { name, line } of textures) {
  let desktop, web;
  try {
    desktop = decodePng(readFileSync(path.join(root, 'assets', 'textures', name + '.png')));
    const copy = path.join(webAssets, 'textures', name + '.png');
    // Not downloaded: the browser draws it at start-up with the desktop's own drawing, pixel for
    // pixel (tests/drawn_art_test.cpp checks that the drawing gives the desktop's file).
    web = existsSync(copy) ? decodePng(readFileSync(copy)) : { ...desktop, drawn: true };
  } catch (e) {
    console.log(`${name.padEnd(22)} (${e.message})`);
    continue;
  }
  const texels = (2 * web.width / desktop.width).toFixed(2).padStart(12);
  if (!line) {
    console.log(`${name.padEnd(22)} ${'-'.padEnd(12)} ${'-'.padStart(8)} ${'-'.padStart(8)} ${'-'.padStart(6)} ${texels}`);
    continue;
  }
  const [d, w] = [coloursAlong(desktop, line), coloursAlong(web, line)];
  const where = `${line.axis} ${Math.round(line.at * 100)}%`;
  console.log(`${name.padEnd(22)} ${where.padEnd(12)} ${String(d).padStart(8)} ${String(w).padStart(8)} ${(100 * w / d).toFixed(0).padStart(5)}% ${texels}` +
              (web.drawn ? '  drawn at start-up' : ''));
}

// 16-bit PCM samples of a WAV file.
function wavSamples(bytes) {
  const b = Buffer.from(bytes);
  for (let at = 12; at + 8 <= b.length;) {
    const size = b.readUInt32LE(at + 4);
    if (b.toString('latin1', at, at + 4) === 'data') {
      const out = new Int16Array(size >> 1);
      for (let i = 0; i < out.length; ++i) out[i] = b.readInt16LE(at + 8 + 2 * i);
      return out;
    }
    at += 8 + size + (size & 1);
  }
  throw new Error('no data chunk');
}

if (withBrowser) {
  const { chromium } = await import('../tests/web/node_modules/playwright-core/index.mjs');
  const { serve } = await import('../web/serve.mjs');
  const executablePath = process.env.CHROMIUM ?? execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();
  const server = await serve(site);
  const browser = await chromium.launch({ executablePath, args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'] });
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.dartsReady === true || window.dartsError !== null, null, { timeout: 60000 });
  const made = await page.evaluate(() => {
    const files = window.Module.FS.readdir('/assets/sounds').filter((name) => name.endsWith('.wav'));
    return { ms: window.Module.dartsSoundsMs,
             files: Object.fromEntries(files.map((name) => [name, Array.from(window.Module.FS.readFile('/assets/sounds/' + name))])) };
  });
  await browser.close();
  server.close();
  console.log(`\nsounds: made by the game in the browser in ${made.ms?.toFixed(0)} ms; signal-to-noise against the desktop's files`);
  for (const [name, bytes] of Object.entries(made.files).sort()) {
    const browserSamples = wavSamples(bytes);
    const desktop = wavSamples(readFileSync(path.join(root, 'assets', 'sounds', name)));
    let signal = 0, noise = 0;
    for (let i = 0; i < desktop.length; ++i) {
      const s = desktop[i], t = i < browserSamples.length ? browserSamples[i] : 0;
      signal += s * s;
      noise += (s - t) * (s - t);
    }
    const snr = noise === 0 ? 'identical' : `${(10 * Math.log10(signal / noise)).toFixed(1)} dB`;
    console.log(`${name.padEnd(18)} ${String(browserSamples.length).padStart(6)} samples (desktop ${desktop.length})  ${snr}`);
  }
}
