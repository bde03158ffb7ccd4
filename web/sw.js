// The game's service worker: the whole site in one cache on the first visit, so the game opens
// again without a network, and at once on a slow or silent one. The site builder fills in the
// cache's name (from the contents of every file) and the file list.
//
// The page comes from the cache as soon as there is a copy: nothing waits for the network. A new
// build is found by the browser's own check of this file (on every visit, in the background): its
// cache has a new name, the new worker keeps the new site beside the old one, takes over, drops the
// old cache and tells the open pages that the update is ready; the next visit opens the new build.
const CACHE = '%CACHE%';
const FILES = ['%FILES%'];

const oldCaches = async () => (await caches.keys()).filter((key) => key.startsWith('darts-') && key !== CACHE);

// A first visit's page has put the files it downloaded in the cache already (web/index.html):
// only what is missing is fetched, so no file crosses the network twice.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    const kept = new Set((await cache.keys()).map((request) => request.url));
    await cache.addAll(FILES.filter((name) => !kept.has(new URL(name, self.location.href).href)));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const replaced = (await oldCaches()).length > 0;
    await self.clients.claim();
    // Only a replaced build is news: the first visit's worker has nothing to announce.
    if (replaced) {
      for (const client of await self.clients.matchAll({ type: 'window' }))
        client.postMessage({ type: 'darts-update-ready' });
    }
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(caches.open(CACHE).then((cache) => cache.match('./')).then((page) => page || fetch(request)));
    // A page of this build is opening: the old build's files are no longer asked for (a page that
    // was still loading them when this worker took over had them from the old cache). While a
    // newer worker is still filling its cache, that cache is not this one's to drop.
    const registration = self.registration;
    if (!registration.installing && !registration.waiting)
      event.waitUntil(oldCaches().then((old) => Promise.all(old.map((key) => caches.delete(key)))));
    return;
  }
  // Every other file's name carries its content hash: a kept copy, in this build's cache or the
  // old one's, is always the right one.
  event.respondWith(caches.match(request, { ignoreSearch: true }).then((hit) => hit || fetch(request)));
});
