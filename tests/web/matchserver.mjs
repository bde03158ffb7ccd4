// The match server for the browser tests of online play.
//   DARTS_SERVER: the match server program (build/server/darts_server).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

// darts_server on a free loopback port, its matches in a fresh folder; stopped after the test.
export async function startMatchServer(t) {
  assert.ok(process.env.DARTS_SERVER, 'DARTS_SERVER names the match server');
  const state = mkdtempSync(path.join(tmpdir(), 'darts-matches-'));
  const child = spawn(process.env.DARTS_SERVER, ['--port', '0', '--state', state], { stdio: ['ignore', 'pipe', 'inherit'] });
  t.after(() => { child.kill('SIGKILL'); rmSync(state, { recursive: true, force: true }); });
  const port = await new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /listening on [\d.]+:(\d+)/.exec(text);
      if (m) resolve(Number(m[1]));
    });
    child.once('exit', (code) => reject(new Error(`darts_server ended (${code})`)));
  });
  return `ws://127.0.0.1:${port}/match`;
}
