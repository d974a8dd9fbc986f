// The page's service worker. It serves the page's files with the headers
// that make the page cross-origin isolated (and so give it
// SharedArrayBuffer), for hosts that cannot be told to send them, and keeps
// them, so that a page opened once opens again offline. Only same-origin
// requests are touched; the network comes first, the kept files when it
// fails.
'use strict';

// The page's files and their version, written in by web/assemble: the
// version changes with any file, so that the browser takes this script as
// new and the new one keeps the new files.
const FILES = [];
const VERSION = 'unassembled';
const CACHE = `basic-${VERSION}`;

// The files are kept when a page asks, once its prompt is ready (or this
// worker took it over), so that fetching them slows neither its start nor
// this worker's; the files of other versions go once all of these are
// kept.
async function keep() {
  const cache = await caches.open(CACHE);
  const kept = new Set((await cache.keys()).map((request) => request.url));
  const missing = FILES.filter((name) => !kept.has(new URL(name, self.location).href));
  await cache.addAll(missing.map((name) => new Request(name, { cache: 'no-cache' })));
  // The files of other versions go.
  for (const name of await caches.keys()) {
    if (name.startsWith('basic-') && name !== CACHE) await caches.delete(name);
  }
}

// One keeping at a time: a second finds the files of the first kept.
let keeping = Promise.resolve();

self.addEventListener('install', (event) => event.waitUntil(self.skipWaiting()));
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
self.addEventListener('message', (event) => {
  if (event.data === 'claim') self.clients.claim();
  if (event.data === 'keep') event.waitUntil(keeping = keeping.then(keep, keep));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (new URL(request.url).origin !== self.location.origin) return;
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  event.respondWith((async () => {
    let response;
    try {
      response = await fetch(request);
    } catch (error) {
      // The files of this version, or else of the version kept before it
      // (this one keeps its own once a page asks it to).
      response = await (await caches.open(CACHE)).match(request, { ignoreSearch: true }) ||
        await caches.match(request, { ignoreSearch: true });
      if (!response) throw error;
    }
    if (response.status === 0) return response;
    const headers = new Headers(response.headers);
    headers.set('Cross-Origin-Opener-Policy', 'same-origin');
    headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
    headers.set('Cross-Origin-Resource-Policy', 'same-origin');
    return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
  })());
});
