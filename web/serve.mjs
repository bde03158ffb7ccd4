// Serves the browser build of the game: node web/serve.mjs [DIR] [--port N] [--host ADDRESS]
// DIR defaults to build-web; the page is http://HOST:PORT/ (127.0.0.1:8080 unless told otherwise).
// Only the files of DIR itself are served.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream' };

export function serve(dir, { host = '127.0.0.1', port = 0 } = {}) {
  const server = createServer(async (request, response) => {
    const name = path.basename(new URL(request.url, 'http://localhost').pathname) || 'index.html';
    try {
      const body = await readFile(path.join(dir, name));
      response.writeHead(200, { 'Content-Type': types[path.extname(name)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const at = args.indexOf(name);
    return at >= 0 ? args.splice(at, 2)[1] : fallback;
  };
  const port = Number(option('--port', '8080'));
  const host = option('--host', '127.0.0.1');
  const dir = args[0] ?? path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build-web');
  const server = await serve(dir, { host, port });
  console.log(`The darts game: http://${host}:${server.address().port}/ (Ctrl-C stops)`);
}
