// The page around the game: its keys, its canvas, its records in the browser's storage. Runs inside
// karpo.js before the game starts; the game reaches it through Module.karpo (web_host.cpp, web_main.cpp,
// web_records.cpp).
// (Written for the build's JavaScript optimizer, which takes no destructuring in for-of loops.)

(function () {
  "use strict";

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
  // A key press as the keyboard gives it (the touch controls give theirs the same way), by its key
  // code. The game names the key as its hosts do (web_keys.h), and that goes into the queue beside
  // the code. Whose key it is: 0 a key that types (it comes as text, and is not queued), 1 the
  // game's or the host's, 2 the same but the browser keeps it too (its function keys).
  let codeBuffer = 0;  // the key code handed to the game (ccall would take the sleeping game's call for its own)
  karpo.pressKey = function (code, how) {
    if (!ready) return 0;
    if (!codeBuffer) codeBuffer = Module._malloc(64);
    stringToUTF8(String(code).slice(0, 32), codeBuffer, 64);
    const key = Module._karpo_page_key(codeBuffer);
    if (!key) return 0;
    const whose = Module._karpo_browser_keeps(key) ? 2 : 1;
    how = how || {};
    queue({ code, key, alt: !!how.alt, shift: !!how.shift, numLock: !!how.numLock, repeat: !!how.repeat, t: now() });
    return whose;
  };
  // Typed text, as the keyboard's typing field gives it.
  karpo.typeText = function (text) {
    if (text) queue({ text, t: now() });
  };

  // ------------------------------------------------------------ the browser's storage
  // Where the records are kept (web_records.cpp decides the entries and what they hold). A page the
  // browser keeps no storage for reads as no entries, and its writes fail.
  // An entry written: 1 kept, -1 no room, -2 another failure.
  function keep(key, value) {
    try {
      localStorage.setItem(key, value);
      return 1;
    } catch (e) {
      return e && e.name === "QuotaExceededError" ? -1 : -2;
    }
  }
  const storage = {
    listed: [],
    listKeys() {
      storage.listed = [];
      try {
        for (let i = 0; i < localStorage.length; ++i) storage.listed.push(localStorage.key(i));
      } catch (e) {
        storage.listed = [];
      }
      return storage.listed.length;
    },
    get(key) {
      try {
        return localStorage.getItem(key);
      } catch (e) {
        return null;
      }
    },
    // 1 kept, 0 the lock stayed held by another page for all of waitMs, -1 no room, -2 another failure.
    async put(key, lockName, value, waitMs) {
      // Two pages never write one entry at once: an entry another page holds is waited for as long
      // as the desktop waits for a locked slot, then refused as the desktop refuses it.
      if (!(navigator.locks && navigator.locks.request)) return keep(key, value);
      const options = typeof AbortSignal.timeout === "function" ? { signal: AbortSignal.timeout(waitMs) }
                                                                : { ifAvailable: true };
      try {
        return await navigator.locks.request(lockName, options, (lock) => (lock ? keep(key, value) : 0));
      } catch (e) {
        return e && (e.name === "TimeoutError" || e.name === "AbortError") ? 0 : -2;
      }
    },
    // Kept before this returns, with no lock (the tab is going away, web_page.cpp says why): 1 kept,
    // -1 no room, -2 another failure.
    set: keep,
    // The entries `keys` replaced by `entries` ([key, value] pairs) in one go: 1 done, -1 no room
    // (the entries as they were), -2 no storage for this page.
    replace(keys, entries) {
      let before;
      try {
        before = keys.map((k) => [k, localStorage.getItem(k)]);
      } catch (e) {
        return -2;
      }
      try {
        for (const key of keys) localStorage.removeItem(key);
        for (const entry of entries) localStorage.setItem(entry[0], entry[1]);
        return 1;
      } catch (e) {
        for (const entry of entries) localStorage.removeItem(entry[0]);
        for (const entry of before) if (entry[1] !== null) localStorage.setItem(entry[0], entry[1]);
        return -1;
      }
    },
  };
  karpo.storage = storage;

  // ------------------------------------------------------------ the canvas
  // The game's 640 x 400 picture is kept in a canvas of its own (karpo.picture); the page shows it
  // as the window does: columns and rows repeated a whole number of times into the shown canvas,
  // which the browser then brings smoothly to the fitted size when the two differ.
  let screen, shown, picture, drawn, fourThree = false, fit = true, ready = false;
  let repeat = [1, 1];
  function copyToScreen(x, y, w, h) {
    if (!picture.width || !picture.height) return;  // no picture from the game yet
    shown.drawImage(picture, x, y, w, h, x * repeat[0], y * repeat[1], w * repeat[0], h * repeat[1]);
  }
  karpo.putPicture = function (ptr, width, height, x, y, w, h) {
    if (picture.width !== width || picture.height !== height) {
      picture.width = width;
      picture.height = height;
      layOut();
    }
    const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, width * height * 4), width, height);
    drawn.putImageData(image, 0, 0, x, y, w, h);
    copyToScreen(x, y, w, h);
    karpo.stats.pictures += 1;
    karpo.stats.pixels += w * h;
    if (karpo.stats.firstPictureMs === null) karpo.stats.firstPictureMs = now();
    if (karpo.stats.log) karpo.stats.log.push([now(), x, y, w, h]);
  };
  // The picture's place on the page: the window's arithmetic (karpo_layout), in the screen's own
  // pixels; the game answers through placePicture.
  let ratio = 1;
  karpo.placePicture = function (place) {
    repeat = [place.columnRepeat, place.rowRepeat];
    screen.width = picture.width * place.columnRepeat;
    screen.height = picture.height * place.rowRepeat;
    screen.style.width = place.width / ratio + "px";
    screen.style.height = place.height / ratio + "px";
    screen.style.imageRendering = place.smooth ? "auto" : "pixelated";
    shown = screen.getContext("2d", { alpha: false });
    shown.imageSmoothingEnabled = false;
    copyToScreen(0, 0, picture.width, picture.height);
  };
  function layOut() {
    if (!ready || !screen) return;
    const stage = document.getElementById("stage");
    ratio = window.devicePixelRatio || 1;
    Module._karpo_layout(Math.floor(stage.clientWidth * ratio), Math.floor(stage.clientHeight * ratio),
                         fourThree ? 1 : 0, fit ? 1 : 0);
  }
  Module.onRuntimeInitialized = () => {
    ready = true;
    layOut();
  };
  karpo.toggleFullscreen = function () {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  };
  karpo.toggleAspect = function () {
    fourThree = !fourThree;
    layOut();
    if (karpo.layoutChanged) karpo.layoutChanged(fourThree, fit);
  };
  karpo.toggleScaling = function () {
    fit = !fit;
    layOut();
    if (karpo.layoutChanged) karpo.layoutChanged(fourThree, fit);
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
    karpo.status(message ? "The game stopped: " + message : "The game is over.");
    if (karpo.onGameEnded) karpo.onGameEnded();
  };

  // ------------------------------------------------------------ the page
  // The page's status line.
  karpo.status = (text) => { document.getElementById("status").textContent = text; };
  // Bytes given to the player as a file of this name and type.
  karpo.download = function (bytes, name, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  };
  // Bytes handed to the game in memory of its own: the pointer (the caller frees it).
  karpo.toGame = function (bytes) {
    const at = Module._malloc(Math.max(bytes.length, 1));
    HEAPU8.set(bytes, at);
    return at;
  };

  window.addEventListener("DOMContentLoaded", () => {
    screen = document.getElementById("screen");
    shown = screen.getContext("2d", { alpha: false });
    picture = document.createElement("canvas");
    picture.width = 0;  // the game's first picture gives the size
    picture.height = 0;
    drawn = picture.getContext("2d", { alpha: false, willReadFrequently: true });
    karpo.picture = picture;
    const typing = document.getElementById("typing");
    const file = document.getElementById("file");
    // The typing field has the focus only while the game's name line takes typing (and while the
    // player asks for the phone's keyboard): a focused field keeps its caret blinking, which costs
    // the page a repaint twice a second although the caret is not seen.
    let nameLine = false;
    const focusTyping = () => typing.focus({ preventScroll: true });
    karpo.focusTyping = focusTyping;
    karpo.nameLine = function (shown) {
      nameLine = shown;
      if (shown) focusTyping();
      else if (document.activeElement === typing) typing.blur();
    };
    karpo.typingFocused = () => document.activeElement === typing;
    karpo.nameLineShown = () => nameLine;

    // The game says which keys are its own: those are queued with their code; a key that types
    // comes as text instead, and the browser keeps its function keys.
    const kTypes = 0, kGames = 1;  // what karpo.pressKey answers
    // With Caps Lock on "g" and "q" come as "G" and "Q", which the game rightly ignores: the page says
    // so while it is on, lest the game look frozen.
    const caps = document.getElementById("caps");
    const noteCapsLock = (e) => {
      if (caps && typeof e.getModifierState === "function") caps.hidden = !e.getModifierState("CapsLock");
    };
    document.addEventListener("keyup", noteCapsLock, true);
    document.addEventListener("keydown", noteCapsLock, true);
    document.addEventListener("keydown", (e) => {
      if (e.isComposing || e.keyCode === 229) return;  // the input method's own keys
      if (e.target.id === "controls-lines") return;     // the player's keys being written
      if (karpo.realKey) karpo.realKey(e);
      const whose = karpo.pressKey(e.code, { alt: e.altKey, shift: e.shiftKey,
                                             numLock: e.getModifierState("NumLock"), repeat: e.repeat });
      if (whose === kTypes) {
        // A key that types: it comes as text, from the typing field when it has the focus and from
        // the key itself when not.
        const control = (e.ctrlKey && !e.getModifierState("AltGraph")) || e.metaKey;
        if (document.activeElement === typing || control || [...e.key].length !== 1) return;
        karpo.typeText(e.key);
        e.preventDefault();
        return;
      }
      if (whose === kGames) e.preventDefault();
    }, true);
    // A tab hidden or shown again wakes a sleeping game: game time stops while it is hidden.
    document.addEventListener("visibilitychange", () => {
      if (karpo.wake) karpo.wake();
    });
    typing.addEventListener("input", (e) => {
      if (e.isComposing) return;
      if (e.inputType === "insertText" || e.inputType === "insertFromPaste") karpo.typeText(e.data);
      typing.value = "";
    });
    // What an input method commits: a name in Japanese, for one.
    typing.addEventListener("compositionend", (e) => {
      karpo.typeText(e.data);
      typing.value = "";
    });
    // A tap on the picture while a name is typed brings the keyboard back.
    document.addEventListener("pointerdown", (e) => {
      if (nameLine && !(e.target instanceof HTMLButtonElement)) setTimeout(focusTyping, 0);
    });
    document.getElementById("download").addEventListener("click", () => {
      const at = Module._karpo_records_file();
      karpo.download(HEAPU8.slice(at, at + Module._karpo_records_file_size()), "karpo.dat", "application/octet-stream");
      if (nameLine) focusTyping();
    });
    document.getElementById("load").addEventListener("click", () => file.click());
    file.addEventListener("change", async () => {
      const chosen = file.files[0];
      file.value = "";
      if (nameLine) focusTyping();
      if (!chosen) return;
      const bytes = new Uint8Array(await chosen.arrayBuffer());
      const at = karpo.toGame(bytes);
      karpo.status(UTF8ToString(Module._karpo_load_records(at, bytes.length)));
      Module._free(at);
    });
    window.addEventListener("resize", layOut);
    karpo.layOut = layOut;
    layOut();
  });
})();
