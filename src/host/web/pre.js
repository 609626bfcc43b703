// The page around the game: its keys, its canvas, its records in the browser's storage. Runs inside
// karpo.js before the game starts; the game reaches it through Module.karpo (web_host.cpp, web_main.cpp).
// (Written for the build's JavaScript optimizer, which takes no destructuring in for-of loops.)

(function () {
  "use strict";
  const kSlotSize = 128;
  const kNameSize = 20;
  const kKeyPrefix = "karpo.dat/";  // one storage entry per slot: "karpo.dat/3" holds slot 3
  const kFilePath = "/karpo.dat";   // the game's records file, as the game sees it

  // The hosts' key numbers (src/host/shared/key_mapping.h, HostKey).
  const kNamedKeys = {
    ArrowUp: 1, ArrowDown: 2, ArrowRight: 3, ArrowLeft: 4, Enter: 5, NumpadEnter: 6, Backspace: 7,
    Escape: 8, Tab: 9, Home: 10, End: 11, PageUp: 12, PageDown: 13, Insert: 14, Delete: 15,
    NumpadDecimal: 50,
  };
  function hostKeyOf(event) {
    const code = event.code;
    if (code in kNamedKeys) return kNamedKeys[code];
    let m = /^F([1-9]|1[0-2])$/.exec(code);
    if (m) return 19 + Number(m[1]);
    m = /^Numpad([0-9])$/.exec(code);
    if (m) return 40 + Number(m[1]);
    return 0;
  }

  const karpo = {
    events: [],        // key events the game has not taken yet
    wake: null,        // set while the game sleeps and a key should wake it
    // What the measuring script reads (tools/measure_web.sh): the first picture's moment, and the
    // rectangles drawn while `log` is an array.
    stats: { pictures: 0, pixels: 0, firstPictureMs: null, log: null },
  };
  Module.karpo = karpo;

  function now() { return performance.now(); }
  function queue(event) {
    karpo.events.push(event);
    if (karpo.wake) karpo.wake();
  }

  // ------------------------------------------------------------ records in the browser's storage
  function hex(bytes) {
    let s = "";
    for (const b of bytes) s += (b < 16 ? "0" : "") + b.toString(16);
    return s;
  }
  function unhex(s) {
    if (typeof s !== "string" || s.length !== kSlotSize * 2 || /[^0-9a-f]/.test(s)) return null;
    const out = new Uint8Array(kSlotSize);
    for (let i = 0; i < kSlotSize; ++i) out[i] = parseInt(s.substr(i * 2, 2), 16);
    return out;
  }
  function storedSlots() {
    const slots = new Map();
    try {
      for (let i = 0; i < localStorage.length; ++i) {
        const key = localStorage.key(i);
        if (!key || !key.startsWith(kKeyPrefix)) continue;
        const n = Number(key.slice(kKeyPrefix.length));
        const bytes = unhex(localStorage.getItem(key));
        if (Number.isInteger(n) && n >= 1 && bytes) slots.set(n, bytes);
      }
    } catch (e) {
      // No storage for this page (the browser refuses it): the game starts with no records, and
      // its first save says the disk is full.
    }
    return slots;
  }
  // The records file as the desktop game would have it: every slot up to the last one written.
  function recordsBytes() {
    const slots = storedSlots();
    let last = 0;
    for (const n of slots.keys()) last = Math.max(last, n);
    const out = new Uint8Array(last * kSlotSize);
    slots.forEach((bytes, n) => out.set(bytes, (n - 1) * kSlotSize));
    return { bytes: out, any: slots.size > 0 };
  }
  // The game's copy of the file follows the storage (another page may have written a slot).
  function refreshFile() {
    const records = recordsBytes();
    if (records.any || FS.analyzePath(kFilePath).exists) FS.writeFile(kFilePath, records.bytes);
  }
  karpo.recordsBytes = () => recordsBytes().bytes;

  // 1 kept, 0 the slot stayed held by another page for all of waitMs, -1 no room, -2 another failure.
  karpo.storeSlot = async function (n, bytes, waitMs) {
    const keep = () => {
      try {
        localStorage.setItem(kKeyPrefix + n, hex(bytes));
        return 1;
      } catch (e) {
        return e && e.name === "QuotaExceededError" ? -1 : -2;
      }
    };
    // Two pages never write one slot at once: a slot another page holds is waited for as long as
    // the desktop waits for a locked slot, then refused as the desktop refuses it.
    if (!(navigator.locks && navigator.locks.request)) return keep();
    const options = typeof AbortSignal.timeout === "function" ? { signal: AbortSignal.timeout(waitMs) }
                                                              : { ifAvailable: true };
    try {
      return await navigator.locks.request("karpo.dat slot " + n, options, (lock) => (lock ? keep() : 0));
    } catch (e) {
      return e && (e.name === "TimeoutError" || e.name === "AbortError") ? 0 : -2;
    }
  };

  // A records file: whole 128-byte slots, each ending in 92 zero bytes after the name and the two
  // counts. Returns the reason it is not one, or null.
  function notRecords(bytes) {
    if (bytes.length === 0) return "it is empty";
    if (bytes.length % kSlotSize !== 0) return "its size is not a whole number of 128-byte slots";
    for (let s = 0; s < bytes.length; s += kSlotSize)
      for (let i = kNameSize + 16; i < kSlotSize; ++i)
        if (bytes[s + i] !== 0) return "slot " + (s / kSlotSize + 1) + " does not end in zero bytes";
    return null;
  }
  karpo.loadRecords = function (bytes) {
    const reason = notRecords(bytes);
    if (reason) return "Not loaded: this file is not a karpo.dat records file (" + reason + ").";
    let old, before;
    try {
      old = [];
      for (let i = 0; i < localStorage.length; ++i) {
        const key = localStorage.key(i);
        if (key && key.startsWith(kKeyPrefix)) old.push(key);
      }
      before = new Map(old.map((k) => [k, localStorage.getItem(k)]));
    } catch (e) {
      return "Not loaded: the browser keeps no storage for this page.";
    }
    try {
      for (const key of old) localStorage.removeItem(key);
      for (let s = 0; s < bytes.length; s += kSlotSize)
        localStorage.setItem(kKeyPrefix + (s / kSlotSize + 1), hex(bytes.subarray(s, s + kSlotSize)));
    } catch (e) {
      // No room: the records as they were.
      for (let s = 0; s < bytes.length; s += kSlotSize) localStorage.removeItem(kKeyPrefix + (s / kSlotSize + 1));
      before.forEach((v, k) => localStorage.setItem(k, v));
      refreshFile();
      return "Not loaded: the browser has no room for the records.";
    }
    refreshFile();
    return "Loaded karpo.dat (" + bytes.length / kSlotSize + " slots): the records screen shows them when next drawn.";
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    refreshFile();
    window.addEventListener("storage", (e) => {
      if (e.key === null || e.key.startsWith(kKeyPrefix)) refreshFile();
    });
  });

  // ------------------------------------------------------------ the canvas
  // The game's 640 x 400 picture is kept in a canvas of its own (karpo.picture); the page shows it
  // as the window does: columns and rows repeated a whole number of times into the shown canvas,
  // which the browser then brings smoothly to the fitted size when the two differ.
  let screen, shown, picture, drawn, fourThree = false, fit = true, layoutOut = 0;
  let repeat = [1, 1];
  function copyToScreen(x, y, w, h) {
    shown.drawImage(picture, x, y, w, h, x * repeat[0], y * repeat[1], w * repeat[0], h * repeat[1]);
  }
  karpo.putPicture = function (ptr, x, y, w, h) {
    const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, 640 * 400 * 4), 640, 400);
    drawn.putImageData(image, 0, 0, x, y, w, h);
    copyToScreen(x, y, w, h);
    karpo.stats.pictures += 1;
    karpo.stats.pixels += w * h;
    if (karpo.stats.firstPictureMs === null) karpo.stats.firstPictureMs = now();
    if (karpo.stats.log) karpo.stats.log.push([now(), x, y, w, h]);
  };
  // The picture's place on the page: the window's arithmetic, in the screen's own pixels.
  function layOut() {
    if (!layoutOut || !screen) return;
    const stage = document.getElementById("stage");
    const ratio = window.devicePixelRatio || 1;
    Module._karpo_layout(Math.floor(stage.clientWidth * ratio), Math.floor(stage.clientHeight * ratio),
                         fourThree ? 1 : 0, fit ? 1 : 0, layoutOut);
    const out = HEAP32.subarray(layoutOut >> 2, (layoutOut >> 2) + 5);
    repeat = [out[0], out[1]];
    screen.width = 640 * out[0];
    screen.height = 400 * out[1];
    screen.style.width = out[2] / ratio + "px";
    screen.style.height = out[3] / ratio + "px";
    screen.style.imageRendering = out[4] ? "auto" : "pixelated";
    shown = screen.getContext("2d", { alpha: false });
    shown.imageSmoothingEnabled = false;
    copyToScreen(0, 0, 640, 400);
  }
  Module.onRuntimeInitialized = () => {
    layoutOut = Module._malloc(20);
    layOut();
  };
  karpo.pageCommand = function (command) {
    if (command === 1) {  // full screen
      if (document.fullscreenElement) document.exitFullscreen();
      else document.documentElement.requestFullscreen().catch(() => {});
    } else if (command === 2) {  // the picture's shape
      fourThree = !fourThree;
      layOut();
    } else if (command === 3) {  // fitted or whole scales
      fit = !fit;
      layOut();
    }
    if (karpo.layoutChanged && (command === 2 || command === 3)) karpo.layoutChanged(fourThree, fit);
  };
  // The shape and the scaling the page remembers (app.js), before the first picture.
  karpo.setLayout = function (isFourThree, isFit) {
    fourThree = isFourThree;
    fit = isFit;
    layOut();
  };

  // ------------------------------------------------------------ stepped play (web_host.h)
  const test = { waiting: null, lastKeys: 0, ended: null, message: "" };
  let stepResolve = null;
  karpo.nextStep = function (gameTime) {
    test.waiting = gameTime;
    return new Promise((resolve) => { stepResolve = resolve; });
  };
  karpo.stepKeys = (count) => { test.lastKeys = count; };
  test.go = function (ms) {
    const resolve = stepResolve;
    if (!resolve) return false;
    stepResolve = null;
    test.waiting = null;
    resolve(ms);
    return true;
  };
  test.pendingEvents = () => karpo.events.length;
  window.karpoTest = test;

  karpo.gameEnded = function (status, message) {
    test.ended = status;
    test.message = message;
    status_(message ? "The game stopped: " + message : "The game is over. Reload the page to play again.");
  };

  // ------------------------------------------------------------ the page
  function status_(text) { document.getElementById("status").textContent = text; }
  function download(bytes) {
    const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    const a = document.createElement("a");
    a.href = url;
    a.download = "karpo.dat";
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  window.addEventListener("DOMContentLoaded", () => {
    screen = document.getElementById("screen");
    shown = screen.getContext("2d", { alpha: false });
    picture = document.createElement("canvas");
    picture.width = 640;
    picture.height = 400;
    drawn = picture.getContext("2d", { alpha: false, willReadFrequently: true });
    karpo.picture = picture;
    const typing = document.getElementById("typing");
    const file = document.getElementById("file");
    const focusTyping = () => typing.focus({ preventScroll: true });

    document.addEventListener("keydown", (e) => {
      if (e.isComposing || e.keyCode === 229) return;  // the input method's own keys
      const key = hostKeyOf(e);
      if (!key) return;  // a key that types: it comes as text
      queue({ key, alt: e.altKey, shift: e.shiftKey, numLock: e.getModifierState("NumLock"), repeat: e.repeat,
              t: now() });
      // The browser keeps its function keys (reload, full screen, its tools).
      if (!(key >= 20 && key <= 31) || key === 29) e.preventDefault();
    }, true);
    typing.addEventListener("input", (e) => {
      if (e.isComposing) return;
      if (e.data && (e.inputType === "insertText" || e.inputType === "insertFromPaste"))
        queue({ text: e.data, t: now() });
      typing.value = "";
    });
    // What an input method commits: a name in Japanese, for one.
    typing.addEventListener("compositionend", (e) => {
      if (e.data) queue({ text: e.data, t: now() });
      typing.value = "";
    });
    document.addEventListener("pointerdown", (e) => {
      if (!(e.target instanceof HTMLButtonElement)) setTimeout(focusTyping, 0);
    });
    document.getElementById("download").addEventListener("click", () => {
      download(recordsBytes().bytes);
      focusTyping();
    });
    document.getElementById("load").addEventListener("click", () => file.click());
    file.addEventListener("change", async () => {
      const chosen = file.files[0];
      file.value = "";
      focusTyping();
      if (!chosen) return;
      status_(karpo.loadRecords(new Uint8Array(await chosen.arrayBuffer())));
    });
    window.addEventListener("resize", layOut);
    focusTyping();
    layOut();
  });
})();
