// The gamepads, through the browser's Gamepad API. The page only reads each pad's buttons and axes
// (the standard layout's numbers) and hands them to the game as they change (web_platform.h), which
// maps them as the window maps SDL's controllers (host/shared/pad_input.h).
//
// Nothing is read while no pad is connected or while the page is hidden. With a pad connected the
// page reads it four times a second while nothing on it is held, so a screen that waits for a key
// still sleeps between reads, and at every frame while something is held; the game reads it too each
// time it takes its events (a screen that runs polls often). A part of Module.karpo (bridge.js),
// `karpo` here.

function karpoGamepad(karpo) {  // eslint-disable-line no-unused-vars
  "use strict";
  const own = {};
  const kIdleReadMs = 250;  // nothing held
  const kHeldReadMs = 16;   // something held
  const kButtons = 17;      // the standard layout's
  const kAxes = 4;
  const kHeldAxis = 0.25;   // an axis pushed this far reads as held (the game's dead zone is further)
  const last = new Map();   // a pad's number: what it last gave
  let connected = 0;
  let held = false;
  let timer = 0;

  function gamepads() {
    try {
      return navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
    } catch (e) {
      return [];  // not allowed for this page
    }
  }
  function give(event) {
    karpo.events.push(event);
    karpo.wake();
  }

  own.readPads = function () {
    if (!connected || document.hidden) return;
    held = false;
    for (const pad of gamepads()) {
      if (!pad || !pad.connected || pad.mapping !== "standard") continue;
      let buttons = 0;
      for (let b = 0; b < kButtons && b < pad.buttons.length; ++b)
        if (pad.buttons[b] && pad.buttons[b].pressed) buttons |= 1 << b;
      const axes = [];
      for (let a = 0; a < kAxes; ++a) axes.push(Number(pad.axes[a]) || 0);
      if (buttons || axes.some((v) => Math.abs(v) >= kHeldAxis)) held = true;
      // A stick's small tremble is no change: the axes are compared in eighths.
      const key = buttons + " " + axes.map((v) => Math.round(v * 8)).join(" ");
      if (last.get(pad.index) === key) continue;
      last.set(pad.index, key);
      give({ pad: pad.index, buttons, axes, t: performance.now() });
    }
  };

  function schedule() {
    clearTimeout(timer);
    timer = 0;
    if (!connected || document.hidden) return;
    timer = setTimeout(() => {
      timer = 0;
      own.readPads();
      schedule();
    }, held ? kHeldReadMs : kIdleReadMs);
  }
  function count() {
    connected = gamepads().filter((pad) => pad && pad.connected).length;
  }
  window.addEventListener("gamepadconnected", () => {
    count();
    own.readPads();
    schedule();
  });
  window.addEventListener("gamepaddisconnected", (e) => {
    count();
    const index = e.gamepad ? e.gamepad.index : -1;
    if (last.has(index)) {
      last.delete(index);
      give({ pad: index, buttons: -1, axes: [], t: performance.now() });
    }
    schedule();
  });
  document.addEventListener("visibilitychange", schedule);
  return own;
}
