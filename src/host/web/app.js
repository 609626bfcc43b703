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
    // The how-to-play starts folded: it explains every screen, more than fits beside the picture.
    for (const panel of document.querySelectorAll("#bar > details")) keepPictureWhileReading(panel);
    controlsPanel();
  });

  // Opened by the player, the how-to-play (and the keys' panel) folds out under the picture: the
  // picture keeps the place it has with it folded (measured again when the page changes size) and
  // the page scrolls to the text.
  function keepPictureWhileReading(help) {
    const root = document.documentElement;
    const stage = byId("stage");
    function placeFolded() {
      root.classList.remove("reading");
      help.classList.add("measuring");
      const height = stage.clientHeight;
      help.classList.remove("measuring");
      root.style.setProperty("--stage-height", height + "px");
      root.classList.add("reading");
    }
    help.querySelector("summary").addEventListener("click", () => {
      if (help.open) root.classList.remove("reading");
      else placeFolded();
    });
    help.addEventListener("toggle", () => {
      if (!help.open) root.classList.remove("reading");
      else if (root.classList.contains("reading")) help.scrollIntoView({ block: "nearest" });
    });
    window.addEventListener("resize", () => {
      if (root.classList.contains("reading")) placeFolded();
    });
  }

  // ------------------------------------------------------------ the player's keys and pad buttons
  // Kept as the lines karpo.conf has for them, read by the game's own reader (karpo_set_controls):
  // taken at the start and whenever the player changes them; a line refused is said under them.
  const kControlsKey = "karpo.controls";
  function storedControls() {
    try {
      return localStorage.getItem(kControlsKey) || "";
    } catch (e) {
      return "";
    }
  }
  function useControls(lines) {
    const at = karpo.toGame(new TextEncoder().encode(lines + "\0"));
    const said = UTF8ToString(Module._karpo_set_controls(at)).trim();
    Module._free(at);
    return said;
  }
  function controlsPanel() {
    const lines = byId("controls-lines"), use = byId("controls-use"), said = byId("controls-said");
    if (!lines || !use) return;
    lines.value = storedControls();
    use.addEventListener("click", () => {
      if (!ready) return;
      const refused = useControls(lines.value);
      try {
        localStorage.setItem(kControlsKey, lines.value);
      } catch (e) {
        // No storage for this page: the keys last as long as the page.
      }
      said.textContent = refused || "Your keys and pad buttons are in use.";
    });
  }
  let ready = false;
  own.runtimeReady = () => {
    ready = true;
    const names = UTF8ToString(Module._karpo_control_names()).split("\n");
    const list = byId("controls-names");
    if (list) list.textContent = "Actions: " + names[0] + ". Pad buttons: " + names[1] + ".";
    const refused = useControls(storedControls());
    if (refused && byId("controls-said")) byId("controls-said").textContent = refused;
  };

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
