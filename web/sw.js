// The game's service worker: the whole site in one cache on the first visit, so the game opens
// again without a network. The site builder fills in the cache's name (from the contents of
// every file) and the file list; a new build means a new cache, and the old one is dropped.
const CACHE = '%CACHE%';
const FILES = ['%FILES%'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((key) => key.startsWith('darts-') && key !== CACHE).map((key) => caches.delete(key))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    // The page itself from the network while there is one, so a new build shows at once;
    // the kept copy when offline.
    event.respondWith(fetch(request).catch(() => caches.open(CACHE).then((cache) => cache.match('./'))
      .then((page) => page || Response.error())));
    return;
  }
  // Every other file's name carries its content hash: a kept copy is always the right one.
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(request)));
});
