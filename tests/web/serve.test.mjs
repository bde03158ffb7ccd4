// web/serve.mjs on the real site: each file in the encoding the request accepts, hashed names
// kept for good and the rest checked on every load, nothing outside the site's folder.
//
//   DARTS_WEB_DIR: the web site (build-web/site).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve } from '../../web/serve.mjs';

const site = process.env.DARTS_WEB_DIR;

test('the server sends precompressed copies and the right cache headers', async (t) => {
  const server = await serve(site);
  t.after(() => server.close());
  const base = `http://127.0.0.1:${server.address().port}`;
  const wasm = readdirSync(site).find((name) => /^darts\.[0-9a-f]{10}\.wasm$/.test(name));
  assert.ok(wasm, 'the site has a hashed darts.wasm');
  const original = readFileSync(path.join(site, wasm));

  const cases = [
    { name: 'brotli when accepted', file: wasm, accept: 'gzip, deflate, br', encoding: 'br', decode: zlib.brotliDecompressSync },
    { name: 'gzip without brotli', file: wasm, accept: 'gzip', encoding: 'gzip', decode: zlib.gunzipSync },
    { name: 'raw when nothing is accepted', file: wasm, accept: '', encoding: null, decode: (b) => b },
    { name: 'raw when brotli and gzip are refused', file: wasm, accept: 'br;q=0, gzip;q=0', encoding: null, decode: (b) => b },
  ];
  for (const c of cases) {
    const response = await fetch(`${base}/${c.file}`, { headers: { 'Accept-Encoding': c.accept } });
    assert.equal(response.status, 200, c.name);
    assert.equal(response.headers.get('content-encoding'), c.encoding, c.name);
    assert.equal(response.headers.get('content-type'), 'application/wasm', c.name);
    assert.match(response.headers.get('cache-control'), /immutable/, c.name);
    // fetch undoes the encoding itself only for some codings: compare what the file holds.
    const body = Buffer.from(await response.arrayBuffer());
    const bytes = body.equals(original) ? body : c.decode(body);
    assert.ok(bytes.equals(original), `${c.name}: the same bytes arrive`);
  }

  for (const page of ['/', '/index.html', '/sw.js']) {
    const response = await fetch(base + page);
    assert.equal(response.status, 200, page);
    assert.equal(response.headers.get('cache-control'), 'no-cache', `${page} is checked on every load`);
    const again = await fetch(base + page, { headers: { 'If-None-Match': response.headers.get('etag') } });
    assert.equal(again.status, 304, `${page} unchanged costs no download`);
  }

  for (const outside of ['/../package.json', '/%2e%2e/serve.mjs', `/${wasm}.gz`, '/no-such-file.js'])
    assert.equal((await fetch(base + outside)).status, 404, `${outside} is not served`);
});
