// Keeps the playground's files, so that the page works offline once loaded.
const cacheName = 'pgmc-playground-__VERSION__';
// Each file's SHA-256, by its path ('./' the page itself).
const files = __FILES__;

async function sha256(response) {
  const digest = await crypto.subtle.digest('SHA-256', await response.arrayBuffer());
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

// The files the page has just loaded are taken from the browser's HTTP
// cache where it holds them (force-cache: a stored answer, whatever its
// age), so that a first visit does not download each of them twice; a file
// the cache does not hold, or holds from another build, from the network.
async function fill(cache) {
  await Promise.all(Object.entries(files).map(async ([f, expected]) => {
    let response = await fetch(f, { cache: 'force-cache' });
    if (!response.ok || (await sha256(response.clone())) !== expected) response = await fetch(f, { cache: 'reload' });
    if (!response.ok) throw new Error(`${f}: ${response.status}`);
    await cache.put(f, response);
  }));
}

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then(fill).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n !== cacheName).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// The cache first (the page's index.html is its folder's './'), the
// network for anything it does not hold.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(
    caches.open(cacheName)
      .then((cache) => cache.match(event.request.url.replace(/\/index\.html$/, '/'), { ignoreSearch: true }))
      .then((hit) => hit || fetch(event.request)));
});
