// The page's one bridge with the game (page_bridge.h): Module.karpo, whole. Every call the game makes
// of the page is a member of it, and so is all that one of the page's scripts gives another; each is
// named here alone (the object is sealed: no script adds or wraps one), and taken from the script
// that does it. Runs inside karpo.js after the page's other scripts, before the game starts.

/* global karpoPage, karpoTouch, karpoLifecycle, karpoWatch, karpoApp */
(function () {
  "use strict";
  const karpo = {};
  const page = karpoPage(karpo);
  const touch = karpoTouch(karpo);
  const lifecycle = karpoLifecycle(karpo);
  const watch = karpoWatch(karpo);
  const app = karpoApp(karpo);

  Object.assign(karpo, {
    // ---- what the game says to the page (page_bridge.cpp's EM_JS)
    events: page.events,                  // karpo_next_event takes the oldest
    sleepUntilEvent: page.sleepUntilEvent,
    putPicture(...picture) {
      app.pictureCame();
      page.putPicture(...picture);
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
    },
    gameEnded(status, message) {
      page.gameEnded(status, message);
      lifecycle.gameEnded();
    },
    playAgainAsked: lifecycle.playAgainAsked,
    startAgain: lifecycle.startAgain,
    storage: page.storage,
    fetchRecording: watch.fetchRecording,
    replayChanged: watch.replayChanged,
    replaySnapshot: watch.replaySnapshot,
    replayFailed: watch.replayFailed,
    nextStep: page.nextStep,
    stepKeys: page.stepKeys,

    // ---- what the page's scripts give each other
    pressKey: page.pressKey,              // a key, as the keyboard gives it (touch.js, watch.js too)
    typeText: page.typeText,
    wake: page.wake,
    download: page.download,
    toGame: page.toGame,
    picture: () => page.picture,          // the game's picture, in its own canvas
    stats: page.stats,                    // for the measuring script
    layOut: () => page.layOut(),
    setLayout: page.setLayout,
    shownLayout: page.shownLayout,
    layoutChanged: app.layoutChanged,     // app.js remembers it
    realKey: touch.realKey,               // a real keyboard's key hides the touch controls
    showControls: touch.showControls,
    focusTyping: () => page.focusTyping(),
    typingFocused: () => page.typingFocused(),
    nameLineShown: () => page.nameLineShown(),
  });
  Object.seal(karpo);
  Module.karpo = karpo;

  Module.onRuntimeInitialized = () => {
    page.runtimeReady();
    touch.runtimeReady();
  };
})();
