// web/serve.mjs serves only what lies inside the site's folder, and a folder beside it whose
// name begins with the site's (site-old/ beside site/) is not inside it: a link from the site
// into site-old/ is not followed, whether it names a file there or the folder itself.
//
// Needs no built web site: the server runs as its own process on a small site made here.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const serverScript = fileURLToPath(new URL('../../web/serve.mjs', import.meta.url));

function fetchStatus(port, target) {
  return new Promise((resolve, reject) => {
    const request = http.get({ host: '127.0.0.1', port, path: target, headers: { Connection: 'close' } }, (res) => {
      let body = '';
      res.setEncoding('latin1');
      res.on('data', (d) => { body += d; });
      res.on('end', () => resolve({ status: res.statusCode, body }));
    });
    request.on('error', reject);
  });
}

test('a sibling folder whose name begins with the site\'s is outside the site', async (t) => {
  const base = mkdtempSync(path.join(os.tmpdir(), 'darts-serve-sibling-'));
  t.after(() => rmSync(base, { recursive: true, force: true }));
  const site = path.join(base, 'site');
  const old = path.join(base, 'site-old');
  mkdirSync(site);
  mkdirSync(old);
  writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>darts</title>');
  writeFileSync(path.join(old, 'secret.js'), 'the old site');
  symlinkSync(path.join(old, 'secret.js'), path.join(site, 'old-secret.js'));
  symlinkSync(old, path.join(site, 'old'));
  symlinkSync('../site-old/secret.js', path.join(site, 'relative.js'));

  const child = spawn(process.execPath, [serverScript, site, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  t.after(() => child.kill());
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const port = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve(Number(m[1]));
    });
    child.once('exit', (code) => reject(new Error(`the server stopped (${code}): ${stderr}`)));
  });

  assert.equal((await fetchStatus(port, '/index.html')).status, 200, 'the site itself is served');
  for (const target of ['/old-secret.js', '/old/secret.js', '/relative.js', '/../site-old/secret.js',
    '/%2e%2e/site-old/secret.js']) {
    const answer = await fetchStatus(port, target);
    assert.equal(answer.status, 404, `GET ${target}`);
    assert.doesNotMatch(answer.body, /the old site/, target);
  }
  assert.equal(child.exitCode, null, `the server is still running: ${stderr}`);
});
