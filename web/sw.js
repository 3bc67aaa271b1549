// The page's service worker: it keeps the page's files, so that after one
// visit the show plays without the network. The files are kept under a
// name that changes with each build (the build writes it below); a new
// build's worker takes over at once and drops the old files, so the visit
// after a new build plays the new page.
const name = 'vantrel-@VANTREL_BUILD@';
const files = ['./', 'index.html', 'vantrel.js', 'vantrel.wasm', 'manifest.webmanifest', @VANTREL_ICON_FILES@];

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(name).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('vantrel-') && n !== name)
                                      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The kept files first (the page's options, such as ?explore, name the same
// file); anything else from the network.
self.addEventListener('fetch', (e) => {
  if (e.request.method !== 'GET' || new URL(e.request.url).origin !== self.location.origin)
    return;
  e.respondWith(caches.open(name)
    .then((cache) => cache.match(e.request, {ignoreSearch: true}))
    .then((kept) => kept || fetch(e.request)));
});
