// The test build's page (test_bridge.h's side): what the browser tests and the measuring script
// read and steer, as window.karpoTest and karpo.stats. The site players get has none of it. Runs
// inside karpo.js before bridge.js, which makes it part of Module.karpo.
//
// Stepped play ("?stepped", stepped_host.h): the game waits at each step until the test says how far
// it runs (karpoTest.go); the test reads where it waits, the keys the step gave it, how each game
// ended, how a recording watched stands and the pictures at its snapshot lines.

function karpoHooks(karpo) {  // eslint-disable-line no-unused-vars
  "use strict";
  const stepped = new URLSearchParams(location.search).has("stepped");
  const test = {
    waiting: null,   // the game time the game waits at for the next step
    lastKeys: 0,     // the keys the last step gave the game
    ended: null,     // how the last game ended (karpoCodes.Ended), null while one runs
    message: "",
    games: 0,        // games started on this page
    replay: null,    // how the recording watched stands, as the game last said
    // The pictures at the snapshot lines of a recording watched, by name, in stepped play.
    snapshots: stepped ? {} : null,
  };
  let stepResolve = null;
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

  const own = {
    // What the measuring script reads (tools/measure_web.sh): the pictures drawn, the first one's
    // moment, the wasm's bytes as they came, and the rectangles drawn while `log` is an array.
    stats: { pictures: 0, pixels: 0, firstPictureMs: null, log: null, wasmBytesReceived: 0 },
  };
  const stats = own.stats;
  own.nextStep = function (gameTime) {
    test.waiting = gameTime;
    return new Promise((resolve) => { stepResolve = resolve; });
  };
  own.stepKeys = (count) => { test.lastKeys = count; };
  own.pictured = function (x, y, w, h) {
    const now = performance.now();
    stats.pictures += 1;
    stats.pixels += w * h;
    if (stats.firstPictureMs === null) stats.firstPictureMs = now;
    if (stats.log) stats.log.push([now, x, y, w, h]);
  };
  own.wasmReceived = (bytes) => { stats.wasmBytesReceived = bytes; };
  own.gameStarted = function () {
    test.ended = null;
    test.message = "";
    test.games += 1;
    test.replay = null;
  };
  own.gameEnded = function (status, message) {
    test.ended = status;
    test.message = message;
  };
  own.replayChanged = (state) => { test.replay = state; };
  own.replaySnapshot = function (name) {
    if (!test.snapshots) return;
    const picture = karpo.picture();
    test.snapshots[name] = picture.getContext("2d").getImageData(0, 0, picture.width, picture.height);
  };
  // The running game gave way to a new one: in stepped play it runs on to its next wait, where it
  // ends.
  own.gaveWay = () => { test.go(0); };
  return own;
}
