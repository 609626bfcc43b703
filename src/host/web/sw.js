// The site's service worker: the page's files kept in a cache named by the version and the build, so
// the game loads and plays with no network after one visit. Only the build's own files are kept:
// the page itself (asked of the network first, so a new build's page, naming its own files, is taken
// on the next visit) and the files it names (from the cache first). Anything else the site holds, a
// recording named by "?replay=" above all, is the network's alone: never kept, never answered from
// here. A new build's worker takes over at once and drops the old caches.
"use strict";
const kCache = "@CACHE@";
const kFiles = [/* @FILES@ */];  // the build puts the site's files here

const address = (name) => new URL(name, self.location).href;
// The page's addresses: the site's folder and index.html, whatever the query ("?stepped", "?replay=").
const kPages = [address("./"), address("index.html")];
// The page is kept once, under this address.
const kPage = address("index.html");
// The build's other files, each by its whole address (the build's mark in the query included).
const kBuildFiles = new Set(kFiles.map(address).filter((url) => !kPages.includes(url)));

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll([kPage, ...kBuildFiles]))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("karpo-") && k !== kCache).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

const kept = (url) => caches.open(kCache).then((cache) => cache.match(url));

async function keep(url, response) {
  if (response.ok && response.type === "basic") {
    const cache = await caches.open(kCache);
    await cache.put(url, response.clone());
  }
  return response;
}

// What the network answered for the page is kept as the page only when it is the page: not what a
// redirect led to.
function keepPage(response) {
  const answered = new URL(response.url || kPage);
  return kPages.includes(answered.origin + answered.pathname) ? keep(kPage, response) : response;
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (kPages.includes(url.origin + url.pathname)) {
    event.respondWith(fetch(request).then(keepPage, () => kept(kPage).then((page) => page || Response.error())));
  } else if (kBuildFiles.has(url.href)) {
    event.respondWith(kept(url.href).then((hit) => hit || fetch(request).then((r) => keep(url.href, r))));
  }
  // Anything else goes to the network as if there were no worker.
});
