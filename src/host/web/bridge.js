// The page's one bridge with the game (page_bridge.h): Module.karpo, whole. Every call the game makes
// of the page is a member of it, and so is all that one of the page's scripts gives another; each is
// named here alone (the object is sealed: no script adds or wraps one), and taken from the script
// that does it. Runs inside karpo.js after the page's other scripts, before the game starts. The test
// build's page has test_hooks.js besides (karpoHooks): what it adds is named here too, and the
// site players get has none of it.

/* global karpoPage, karpoTouch, karpoGamepad, karpoLifecycle, karpoShare, karpoWatch, karpoApp */
(function () {
  "use strict";
  const karpo = {};
  const hooks = typeof karpoHooks === "function" ? karpoHooks(karpo) : null;  // eslint-disable-line no-undef
  const page = karpoPage(karpo);
  const touch = karpoTouch(karpo);
  const gamepad = karpoGamepad(karpo);
  const lifecycle = karpoLifecycle(karpo);
  const share = karpoShare(karpo);
  const watch = karpoWatch(karpo);
  const app = karpoApp(karpo);

  Object.assign(karpo, {
    // ---- what the game says to the page (page_bridge.cpp's EM_JS)
    events: page.events,                  // karpo_next_event takes the oldest (gamepad.js's too)
    readPads: gamepad.readPads,
    sleepUntilEvent: page.sleepUntilEvent,
    putPicture(rgba, width, height, x, y, w, h) {
      app.pictureCame();
      page.putPicture(rgba, width, height, x, y, w, h);
      if (hooks) hooks.pictured(x, y, w, h);
    },
    placePicture: page.placePicture,
    toggleFullscreen: page.toggleFullscreen,
    toggleAspect: page.toggleAspect,
    toggleScaling: page.toggleScaling,
    status: page.status,
    nameLine: (shown) => page.nameLine(shown),
    gameStarted() {
      lifecycle.gameStarted();
      watch.gameStarted();
      if (hooks) hooks.gameStarted();
    },
    gameEnded(status, message) {
      page.gameEnded(status, message);
      lifecycle.gameEnded();
      if (hooks) hooks.gameEnded(status, message);
    },
    playAgainAsked: lifecycle.playAgainAsked,
    startAgain: lifecycle.startAgain,
    storage: page.storage,
    fetchRecording: watch.fetchRecording,
    replayChanged(state, words) {
      watch.replayChanged(state, words);
      if (hooks) hooks.replayChanged(state);
    },
    // A snapshot line's picture is shown (web_platform.cpp); the test build keeps it.
    replaySnapshot(name) {
      if (hooks) hooks.replaySnapshot(name);
    },

    // ---- what the page's scripts give each other
    pressKey: page.pressKey,              // a key, as the keyboard gives it (touch.js, watch.js too)
    typeText: page.typeText,
    wake: page.wake,
    download: page.download,
    toGame: page.toGame,
    picture: () => page.picture,          // the game's picture, in its own canvas
    layOut: () => page.layOut(),
    setLayout: page.setLayout,
    shownLayout: page.shownLayout,
    layoutChanged: app.layoutChanged,     // app.js remembers it
    realKey: touch.realKey,               // a real keyboard's key hides the touch controls
    showControls: touch.showControls,
    focusTyping: () => page.focusTyping(),
    onButton: (id, action) => page.onButton(id, action),
    typingFocused: () => page.typingFocused(),
    nameLineShown: () => page.nameLineShown(),
    gameOver: lifecycle.gameOver,
    largestRecording: watch.largestRecording,  // the largest the game takes (share.js too)
    recordingBytes: watch.recordingBytes,      // the game running's or last one's (share.js)
    linkedRecording: share.linkedRecording,    // what the address's fragment holds (watch.js)
    // The wasm's bytes as they came, and the running game gave way to a new one (for the test build).
    wasmReceived(bytes) {
      if (hooks) hooks.wasmReceived(bytes);
    },
    gaveWay() {
      if (hooks) hooks.gaveWay();
    },
  });
  // The test build's own (test_bridge.h): stepped play, the measuring script's figures.
  if (hooks) Object.assign(karpo, { nextStep: hooks.nextStep, stepKeys: hooks.stepKeys, stats: hooks.stats });
  Object.seal(karpo);
  Module.karpo = karpo;

  Module.onRuntimeInitialized = () => {
    page.runtimeReady();
    touch.runtimeReady();
    app.runtimeReady();
  };
})();
