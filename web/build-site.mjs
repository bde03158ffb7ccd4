// Puts together the game's web site, the one folder a web server needs:
//
//   node web/build-site.mjs --build DIR --icons DIR --out DIR
//
// --build holds the browser build (darts.js, darts.wasm, darts.data), --icons the app icons the
// art tool drew (make_art --icons). Into --out go the page, the game's files under names that
// carry their content hash (so a browser may keep them for good and a new build never mixes with
// an old one), the manifest, the icons, the service worker whose cache is named after the whole
// site's hash, and a .gz and .br copy beside each file where compressing pays.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { pagePolicy } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(name);
  if (at < 0 || at + 1 >= args.length) {
    console.error(`build-site: ${name} DIR is missing\nusage: node web/build-site.mjs --build DIR --icons DIR --out DIR`);
    process.exit(2);
  }
  return args[at + 1];
};
const buildDir = option('--build');
const iconDir = option('--icons');
const outDir = option('--out');

const read = (file) => {
  try {
    return readFileSync(file);
  } catch (e) {
    console.error(`build-site: ${file}: cannot be read (${e.code})`);
    process.exit(1);
  }
};
const hashOf = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 10);

// Debian's terser (package terser) is found through NODE_PATH, as emscripten finds its helpers.
async function minify(code, name) {
  let terser;
  try {
    terser = createRequire(import.meta.url)('terser');
  } catch {
    console.error('build-site: terser is not installed (Debian package terser; NODE_PATH=/usr/share/nodejs)');
    process.exit(1);
  }
  const result = await terser.minify(code, { ecma: 2017, compress: { passes: 2 }, mangle: true });
  if (!result.code) throw new Error(`${name}: terser gave nothing back`);
  return result.code;
}

rmSync(outDir, { recursive: true, force: true });
mkdirSync(outDir, { recursive: true });
const site = {};  // file name in the site -> contents
const put = (name, bytes) => { site[name] = Buffer.from(bytes); return name; };
const putHashed = (base, ext, bytes) => put(`${base}.${hashOf(bytes)}${ext}`, bytes);

const js = putHashed('darts', '.js', await minify(read(path.join(buildDir, 'darts.js')).toString(), 'darts.js'));
const wasm = putHashed('darts', '.wasm', read(path.join(buildDir, 'darts.wasm')));
const data = putHashed('darts', '.data', read(path.join(buildDir, 'darts.data')));

const icons = {};
for (const name of ['icon-192.png', 'icon-maskable-512.png'])
  icons[name] = putHashed(name.replace(/\.png$/, ''), '.png', read(path.join(iconDir, name)));
// The favicon, a few hundred bytes, is written into the page: as a file of its own WebKit fetched
// it for the tab and again for the service worker's cache.
const favicon = 'data:image/png;base64,' + read(path.join(iconDir, 'favicon-32.png')).toString('base64');

const manifest = putHashed('manifest', '.webmanifest', JSON.stringify({
  name: 'Darts 301 / 501',
  short_name: 'Darts',
  description: 'Countdown darts against the computer, by touch.',
  start_url: './',
  scope: './',
  display: 'fullscreen',
  orientation: 'landscape',
  theme_color: '#1a1f26',
  background_color: '#1a1f26',
  icons: [
    // The large icon does for both: its board sits inside the circle every mask keeps, on a
    // full square of the game's slate, which is how most launchers show an icon anyway.
    { src: icons['icon-192.png'], sizes: '192x192', type: 'image/png', purpose: 'any' },
    { src: icons['icon-maskable-512.png'], sizes: '512x512', type: 'image/png', purpose: 'any maskable' },
  ],
}, null, 1));

// What the page needs to load the game and show its progress: the names and the sizes the
// browser will count as they arrive (the decoded bytes).
const files = {
  js, wasm, data, manifest, icon: icons['icon-192.png'],
  bytes: { js: site[js].length, wasm: site[wasm].length, data: site[data].length },
  // What the service worker keeps, which a first visit's page puts in its cache itself: the
  // cache's name is filled in below, once the page's own hash is known.
  cached: ['./', ...Object.keys(site).sort()],
  cache: '%CACHE%',
};
let page = read(path.join(here, 'index.html')).toString();
if (!page.includes('{/*SITE*/}')) throw new Error('web/index.html: the {/*SITE*/} placeholder is missing');
page = page.replaceAll('{/*SITE*/}', JSON.stringify(files)).replaceAll('%MANIFEST%', manifest)
           .replaceAll('%FAVICON%', favicon).replaceAll('%ICON%', files.icon);
// The page's own script and style, minified: the page is the one file every visit asks for.
const inline = /<script>([\s\S]*?)<\/script>/;
const script = await minify(page.match(inline)[1], 'index.html');
page = page.replace(inline, () => `<script>${script}</script>`);
page = page.replace(/<style>([\s\S]*?)<\/style>/, (_, css) => `<style>${css.replace(/\/\*[\s\S]*?\*\//g, '')
  .replace(/\s+/g, ' ').replace(/\s*([{};,>])\s*/g, '$1').trim()}</style>`);
// The match servers the page may play on besides its own host's (--match-server URL, repeatable),
// and the page's policy for scripts, in the page itself so that any web server sends it.
const servers = args.flatMap((a, i) => (a === '--match-server' ? [args[i + 1]] : []));
if (servers.some((s) => !/^wss?:\/\/[^\s"<>]+$/.test(s ?? ''))) throw new Error('--match-server takes a ws:// or wss:// address');
page = page.replace('<meta name="darts-match-servers" content="">',
                    `<meta name="darts-match-servers" content="${servers.join(' ')}">`);
put('index.html', page);

// The service worker keeps exactly this site: its cache is named after every file it holds, the
// page as it is before the name goes into it.
const cached = files.cached;
const cacheName = 'darts-' + hashOf(cached.map((name) => name + ':' + hashOf(site[name === './' ? 'index.html' : name])).join('\n'));
if (!page.includes('%CACHE%')) throw new Error('web/index.html: the page lost the cache name\'s place');
page = page.replaceAll('%CACHE%', cacheName);
// The policy last: it holds the hash of the page's script as it is served, the cache's name in it.
page = page.replace('<meta charset="utf-8">',
                    `<meta charset="utf-8">\n<meta http-equiv="Content-Security-Policy" content="${pagePolicy(page)}">`);
put('index.html', page);
const worker = read(path.join(here, 'sw.js')).toString();
put('sw.js', await minify(worker.replace("'%CACHE%'", JSON.stringify(cacheName)).replace("['%FILES%']", JSON.stringify(cached)), 'sw.js'));

// zopfli (Debian package zopfli) writes gzip that any browser reads, a twentieth smaller than
// zlib's best.
function gzip(bytes, name) {
  const result = spawnSync('zopfli', ['--i15', '-c', path.join(outDir, name)], { maxBuffer: 1 << 28 });
  if (result.error?.code === 'ENOENT') {
    console.error('build-site: zopfli is not installed (Debian package zopfli)');
    process.exit(1);
  }
  if (result.status !== 0) throw new Error(`zopfli failed on ${name}: ${result.stderr}`);
  return result.stdout;
}

for (const [name, bytes] of Object.entries(site)) {
  writeFileSync(path.join(outDir, name), bytes);
  const gz = gzip(bytes, name);
  if (gz.length < bytes.length) writeFileSync(path.join(outDir, name + '.gz'), gz);
  const br = zlib.brotliCompressSync(bytes, {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  });
  if (br.length < bytes.length) writeFileSync(path.join(outDir, name + '.br'), br);
}
console.log(`build-site: ${Object.keys(site).length} files in ${outDir} (cache ${cacheName})`);
