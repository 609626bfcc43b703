// The site's service worker: the page's files kept in a cache named by the version and the build, so
// the game loads and plays with no network after one visit. The page itself is asked of the network
// first, so a new build's page, naming its own files, is taken on the next visit; everything else
// comes from the cache first. A new build's worker takes over at once and drops the old caches.
"use strict";
const kCache = "@CACHE@";
const kFiles = [/* @FILES@ */];  // the build puts the site's files here

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("karpo-") && k !== kCache).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

async function keep(request, response) {
  if (response.ok && response.type === "basic") {
    const cache = await caches.open(kCache);
    await cache.put(request, response.clone());
  }
  return response;
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === "navigate") {
    // The page's address may carry a query ("?stepped"): the kept page is the same file.
    event.respondWith(fetch(request).then((r) => keep(new Request(new URL("index.html", self.location).href), r))
      .catch(() => caches.match("index.html", { ignoreSearch: true })));
    return;
  }
  event.respondWith(caches.match(request).then((hit) => hit || fetch(request).then((r) => keep(request, r))));
});
