// A slow link in front of a local server: a TCP proxy on 127.0.0.1 that gives every connection
// the same shared link, bytes each way at most `downBps` / `upBps` (bits a second, shared by all
// connections as a phone's radio is) and `latencyMs` of round trip (half each way), and one
// round trip more for each new connection. Unlike the browser's own network emulation it slows
// every fetch, the service worker's too.
//
//   const proxy = await throttle({ port: server.address().port, latencyMs: 150, downBps: 1.6e6, upBps: 750e3 });
//   ... http://127.0.0.1:${proxy.address().port}/ ...
//   proxy.close();
import net from 'node:net';

// A link's schedule: when a chunk of `size` bytes sent now has arrived, in ms from now.
function link(bitsPerSecond, oneWayMs) {
  let free = 0;  // when the link has sent what it was given
  return (size) => {
    const now = performance.now();
    free = Math.max(now, free) + size * 8 / bitsPerSecond * 1000;
    return free + oneWayMs - now;
  };
}

export function throttle({ port, latencyMs, downBps, upBps }) {
  const oneWay = latencyMs / 2;
  const down = link(downBps, oneWay), up = link(upBps, oneWay);
  const sockets = new Set();
  const proxy = net.createServer((client) => {
    const server = net.connect(port, '127.0.0.1');
    sockets.add(client);
    sockets.add(server);
    // The connection's own handshake: a round trip before anything moves.
    const openAt = performance.now() + latencyMs;
    // Each direction keeps its order: a chunk never arrives before the one sent ahead of it.
    const pipe = (from, to, schedule) => {
      let last = 0;
      from.on('data', (chunk) => {
        const arrive = Math.max(performance.now() + schedule(chunk.length), openAt, last);
        last = arrive;
        setTimeout(() => { if (!to.destroyed) to.write(chunk); }, arrive - performance.now());
      });
      from.on('end', () => setTimeout(() => to.end(), Math.max(0, last - performance.now())));
      from.on('error', () => to.destroy());
      from.on('close', () => sockets.delete(from));
    };
    pipe(client, server, up);
    pipe(server, client, down);
  });
  const close = proxy.close.bind(proxy);
  proxy.close = () => {
    for (const s of sockets) s.destroy();
    close();
  };
  return new Promise((resolve) => proxy.listen(0, '127.0.0.1', () => resolve(proxy)));
}
