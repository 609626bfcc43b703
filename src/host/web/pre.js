// The page around the game: its keys, its canvas, its records in the browser's storage. Runs inside
// karpo.js before the game starts: bridge.js makes it part of Module.karpo, `karpo` here, through
// which it reaches the page's other parts.
// (Written for the build's JavaScript optimizer, which takes no destructuring in for-of loops.)

function karpoPage(karpo) {  // eslint-disable-line no-unused-vars
  "use strict";
  const own = {
    events: [],  // key events the game has not taken yet
    picture: null,  // the game's picture, in a canvas of its own
  };
  let waker = null;  // set while the game sleeps and a key should wake it

  function now() { return performance.now(); }
  function queue(event) {
    own.events.push(event);
    own.wake();
  }
  // The sleeping game woken (a key came, the tab was hidden or shown again).
  own.wake = () => { if (waker) waker(); };
  // The game sleeps until an event comes, or this long at most (less than 0: no limit).
  own.sleepUntilEvent = function (ms) {
    if (own.events.length) return Promise.resolve();
    return new Promise((resolve) => {
      let timer = 0;
      const done = () => {
        if (timer) clearTimeout(timer);
        if (waker === done) waker = null;
        resolve();
      };
      waker = done;
      if (ms >= 0) timer = setTimeout(done, ms);
    });
  };
  // A key press as the keyboard gives it (the touch controls give theirs the same way), by its key
  // code. The game names the key as its hosts do (web_keys.h), and that goes into the queue beside
  // the code. Whose key it is: 0 a key that types (it comes as text, and is not queued), 1 the
  // game's or the host's, 2 the same but the browser keeps it too (its function keys).
  let codeBuffer = 0;  // the key code handed to the game (ccall would take the sleeping game's call for its own)
  own.pressKey = function (code, how) {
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
  own.typeText = function (text) {
    if (text) queue({ text, t: now() });
  };

  // ------------------------------------------------------------ the browser's storage
  // Where the records are kept (web_records.cpp decides the entries and what they hold). A page the
  // browser keeps no storage for reads as no entries, and its writes fail. Writes answer a
  // karpoCodes.Stored (page_codes.h).
  const stored = karpoCodes.Stored;
  // An entry written: kept, no room, or another failure.
  function keep(key, value) {
    try {
      localStorage.setItem(key, value);
      return stored.kept;
    } catch (e) {
      return e && e.name === "QuotaExceededError" ? stored.noRoom : stored.failed;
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
    // Kept, locked (the lock stayed held by another page for all of waitMs), no room, or another failure.
    async put(key, lockName, value, waitMs) {
      // Two pages never write one entry at once: an entry another page holds is waited for as long
      // as the desktop waits for a locked slot, then refused as the desktop refuses it.
      if (!(navigator.locks && navigator.locks.request)) return keep(key, value);
      const options = typeof AbortSignal.timeout === "function" ? { signal: AbortSignal.timeout(waitMs) }
                                                                : { ifAvailable: true };
      try {
        return await navigator.locks.request(lockName, options, (lock) => (lock ? keep(key, value) : stored.locked));
      } catch (e) {
        return e && (e.name === "TimeoutError" || e.name === "AbortError") ? stored.locked : stored.failed;
      }
    },
    // Kept before this returns, with no lock (the tab is going away, web_page.h says why).
    set: keep,
    // The entries `keys` replaced by `entries` ([key, value] pairs) in one go: kept, no room (the
    // entries as they were), or failed (no storage for this page).
    replace(keys, entries) {
      let before;
      try {
        before = keys.map((k) => [k, localStorage.getItem(k)]);
      } catch (e) {
        return stored.failed;
      }
      try {
        for (const key of keys) localStorage.removeItem(key);
        for (const entry of entries) localStorage.setItem(entry[0], entry[1]);
        return stored.kept;
      } catch (e) {
        for (const entry of entries) localStorage.removeItem(entry[0]);
        for (const entry of before) if (entry[1] !== null) localStorage.setItem(entry[0], entry[1]);
        return stored.noRoom;
      }
    },
  };
  own.storage = storage;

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
  own.putPicture = function (ptr, width, height, x, y, w, h) {
    if (picture.width !== width || picture.height !== height) {
      picture.width = width;
      picture.height = height;
      layOut();
    }
    const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, width * height * 4), width, height);
    drawn.putImageData(image, 0, 0, x, y, w, h);
    copyToScreen(x, y, w, h);
  };
  // The picture's place on the page: the window's arithmetic (karpo_layout), in the screen's own
  // pixels; the game answers through placePicture.
  let ratio = 1;
  own.placePicture = function (place) {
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
  // The game's code has come and can be called.
  own.runtimeReady = () => {
    ready = true;
    layOut();
  };
  own.toggleFullscreen = function () {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  };
  own.toggleAspect = function () {
    fourThree = !fourThree;
    layOut();
    karpo.layoutChanged(fourThree, fit);
  };
  own.toggleScaling = function () {
    fit = !fit;
    layOut();
    karpo.layoutChanged(fourThree, fit);
  };
  // The shape and the scaling the picture is shown with.
  own.shownLayout = () => ({ fourThree, fit });
  // The shape and the scaling the page remembers (app.js), before the first picture.
  own.setLayout = function (isFourThree, isFit) {
    fourThree = isFourThree;
    fit = isFit;
    layOut();
  };

  own.gameEnded = function (status, message) {
    own.status(message ? "The game stopped: " + message : "The game is over.");
  };

  // ------------------------------------------------------------ the page
  // The page's status line.
  own.status = (text) => { document.getElementById("status").textContent = text; };
  // Bytes given to the player as a file of this name and type.
  own.download = function (bytes, name, type) {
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
  own.toGame = function (bytes) {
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
    own.picture = picture;
    const typing = document.getElementById("typing");
    const file = document.getElementById("file");
    // The typing field has the focus only while the game's name line takes typing (and while the
    // player asks for the phone's keyboard): a focused field keeps its caret blinking, which costs
    // the page a repaint twice a second although the caret is not seen.
    let nameLine = false;
    const focusTyping = () => typing.focus({ preventScroll: true });
    own.focusTyping = focusTyping;
    // A button of the page that does `action`: it keeps no focus (Space, which pauses a replay, would
    // press it again), and a name being typed gets the keys back.
    own.onButton = function (id, action) {
      const button = document.getElementById(id);
      button.addEventListener("click", () => {
        button.blur();
        action();
        if (nameLine) focusTyping();
      });
    };
    own.nameLine = function (shown) {
      nameLine = shown;
      if (shown) focusTyping();
      else if (document.activeElement === typing) typing.blur();
    };
    own.typingFocused = () => document.activeElement === typing;
    own.nameLineShown = () => nameLine;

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
      if (e.target.id === "controls-lines") return;  // the player's keys being written
      karpo.realKey(e);
      const whose = own.pressKey(e.code, { alt: e.altKey, shift: e.shiftKey,
                                             numLock: e.getModifierState("NumLock"), repeat: e.repeat });
      if (whose === kTypes) {
        // A key that types: it comes as text, from the typing field when it has the focus and from
        // the key itself when not.
        const control = (e.ctrlKey && !e.getModifierState("AltGraph")) || e.metaKey;
        if (document.activeElement === typing || control || [...e.key].length !== 1) return;
        own.typeText(e.key);
        e.preventDefault();
        return;
      }
      if (whose === kGames) e.preventDefault();
    }, true);
    // A tab hidden or shown again wakes a sleeping game: game time stops while it is hidden.
    document.addEventListener("visibilitychange", () => {
      own.wake();
    });
    typing.addEventListener("input", (e) => {
      if (e.isComposing) return;
      if (e.inputType === "insertText" || e.inputType === "insertFromPaste") own.typeText(e.data);
      typing.value = "";
    });
    // What an input method commits: a name in Japanese, for one.
    typing.addEventListener("compositionend", (e) => {
      own.typeText(e.data);
      typing.value = "";
    });
    // A tap on the picture while a name is typed brings the keyboard back.
    document.addEventListener("pointerdown", (e) => {
      if (nameLine && !(e.target instanceof HTMLButtonElement)) setTimeout(focusTyping, 0);
    });
    document.getElementById("download").addEventListener("click", () => {
      const at = Module._karpo_records_file();
      own.download(HEAPU8.slice(at, at + Module._karpo_records_file_size()), "karpo.dat", "application/octet-stream");
      if (nameLine) focusTyping();
    });
    document.getElementById("load").addEventListener("click", () => file.click());
    file.addEventListener("change", async () => {
      const chosen = file.files[0];
      file.value = "";
      if (nameLine) focusTyping();
      if (!chosen) return;
      // A records file is at most nine slots: a larger one is refused before it is read.
      const largest = Module._karpo_largest_records_file();
      if (chosen.size > largest) {
        own.status("Not loaded: " + chosen.name + " is larger than a karpo.dat records file (at most " +
                     largest + " bytes, nine slots).");
        return;
      }
      const bytes = new Uint8Array(await chosen.arrayBuffer());
      const at = own.toGame(bytes);
      own.status(UTF8ToString(Module._karpo_load_records(at, bytes.length)));
      Module._free(at);
    });
    window.addEventListener("resize", layOut);
    layOut();
  });
  own.layOut = layOut;
  return own;
}
