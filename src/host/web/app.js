// The page as an app the browser keeps: the loading line while the game's code comes in, the service
// worker that keeps the site for offline play (sw.js), the full-screen button, the picture's shape
// and scaling remembered as the window remembers them, and a word while the page is paused in the
// background. Runs inside karpo.js before the game starts; a part of Module.karpo (bridge.js), `karpo`
// here.

function karpoApp(karpo) {  // eslint-disable-line no-unused-vars
  "use strict";
  const own = {};
  const kLayoutKey = "karpo.picture";  // "4:3" or "1:1", then "fit" or "whole"

  // The build this page belongs to (tools/make_site.py stamps it): the game's code is asked for
  // under the same name as karpo.js was, so a page never runs another build's code.
  const script = document.currentScript;
  const build = script && script.src ? new URL(script.src).search : "";
  function wasmBytes() {
    const meta = document.querySelector('meta[name="karpo-build"]');
    return meta ? Number(meta.dataset.wasmBytes) || 0 : 0;
  }

  function byId(id) { return document.getElementById(id); }
  function loading(text) {
    const line = byId("loading");
    if (line) line.textContent = text;
  }
  function kilobytes(n) { return Math.round(n / 1024) + " KB"; }

  // ------------------------------------------------------------ the game's code, with its progress
  Module.instantiateWasm = function (imports, receive) {
    const total = wasmBytes();
    let got = 0;
    const counting = new TransformStream({
      transform(chunk, out) {
        got += chunk.byteLength;
        karpo.wasmReceived(got);
        loading(total ? "Loading karpo: " + kilobytes(got) + " of " + kilobytes(total) + " (" +
                        Math.min(100, Math.floor((100 * got) / total)) + " %)"
                      : "Loading karpo: " + kilobytes(got));
        out.enqueue(chunk);
      },
    });
    loading("Loading karpo…");
    fetch("karpo.wasm" + build, { credentials: "same-origin" })
      .then((response) => {
        if (!response.ok) throw new Error("karpo.wasm: " + response.status + " " + response.statusText);
        const counted = new Response(response.body.pipeThrough(counting), { headers: { "Content-Type": "application/wasm" } });
        return typeof WebAssembly.instantiateStreaming === "function"
                 ? WebAssembly.instantiateStreaming(counted, imports)
                 : counted.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
      })
      .then((result) => {
        loading("Starting…");
        receive(result.instance, result.module);
      })
      .catch((e) => loading("The game could not be loaded (" + e.message + "). Reload the page to try again."));
    return {};
  };
  // The first picture takes the loading line's place.
  let pictured = false;
  own.pictureCame = function () {
    if (pictured) return;
    pictured = true;
    const line = byId("loading");
    if (line) line.hidden = true;
  };

  // ------------------------------------------------------------ the picture's shape and scaling
  function storedLayout() {
    try {
      const words = (localStorage.getItem(kLayoutKey) || "").split(" ");
      return { fourThree: words[0] === "4:3", fit: words[1] !== "whole" };
    } catch (e) {
      return { fourThree: false, fit: true };
    }
  }
  own.layoutChanged = function (fourThree, fit) {
    try {
      localStorage.setItem(kLayoutKey, (fourThree ? "4:3" : "1:1") + " " + (fit ? "fit" : "whole"));
    } catch (e) {
      // No storage for this page: the setting lasts as long as the page.
    }
  };
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    const layout = storedLayout();
    karpo.setLayout(layout.fourThree, layout.fit);
  });

  // ------------------------------------------------------------ the page around the picture
  window.addEventListener("DOMContentLoaded", () => {
    const full = byId("fullscreen");
    if (full) {
      full.hidden = !(document.documentElement.requestFullscreen);
      full.addEventListener("click", () => {
        karpo.toggleFullscreen();
        byId("typing").focus({ preventScroll: true });
      });
    }
    // The how-to-play is open where there is room for it, folded away on a phone.
    const help = byId("help");
    if (help && window.matchMedia("(min-width: 800px) and (min-height: 700px)").matches) help.open = true;
  });

  // The game's time stops while the page is hidden (web_platform.h); the status line says so.
  let hiddenAt = null;
  document.addEventListener("visibilitychange", () => {
    if (!byId("status") || karpo.gameOver()) return;
    if (document.hidden) {
      hiddenAt = performance.now();
      karpo.status("Paused while the page is in the background.");
    } else if (hiddenAt !== null) {
      const seconds = Math.round((performance.now() - hiddenAt) / 1000);
      hiddenAt = null;
      karpo.status("The game was paused for " + seconds + " s while the page was in the background.");
    }
  });

  // ------------------------------------------------------------ offline play
  if ("serviceWorker" in navigator && window.isSecureContext && build) {
    window.addEventListener("load", () => {
      navigator.serviceWorker.register("sw.js").catch(() => {
        // No worker (a private window, say): the page plays, online only.
      });
    });
  }
  return own;
}
