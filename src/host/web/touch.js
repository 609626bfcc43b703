// The touch controls: a direction pad, the hands, g, q, Enter, Backspace, the digits and a button
// that brings up the phone's keyboard. Each control gives the key a keyboard would give, by the
// same way into the game (karpo.pressKey / typeText, pre.js's), so a game played by touch replays as
// one played with keys. Shown on a touch screen; hidden again once a real key is pressed. A part of
// Module.karpo (bridge.js), `karpo` here.

function karpoTouch(karpo) {  // eslint-disable-line no-unused-vars
  "use strict";
  const own = {};
  // The desktop's key repeat (host/shared/key_repeat.h), read from the game once it runs: before
  // that a control gives the game nothing, held or not.
  let repeatDelayMs = null, repeatIntervalMs = null;
  own.runtimeReady = () => {
    repeatDelayMs = Module._karpo_key_repeat_ms(0);
    repeatIntervalMs = Module._karpo_key_repeat_ms(1);
  };

  function give(button, repeat) {
    if (button.dataset.code) karpo.pressKey(button.dataset.code, { repeat });
    else if (button.dataset.text) karpo.typeText(button.dataset.text);
  }

  // A held control: pressed once, then (the pad and Backspace) repeated as a held key is.
  function hold(button, e) {
    e.preventDefault();  // no focus moved, no text selected, no mouse events after the touch
    if (button.dataset.held) return;
    try { button.setPointerCapture(e.pointerId); } catch (error) { /* a pointer already gone */ }
    button.dataset.held = String(e.pointerId);
    button.classList.add("held");
    give(button, false);
    if (button.dataset.repeat === undefined || repeatDelayMs === null) return;
    const repeat = () => {
      give(button, true);
      button.repeatTimer = setTimeout(repeat, repeatIntervalMs);
    };
    button.repeatTimer = setTimeout(repeat, repeatDelayMs);
  }
  function release(button, e) {
    if (button.dataset.held !== String(e.pointerId)) return;
    delete button.dataset.held;
    button.classList.remove("held");
    clearTimeout(button.repeatTimer);
  }
  // A thumb sliding over the pad from one direction to another: the first let go, the other held.
  function slide(button, e) {
    if (button.dataset.held !== String(e.pointerId)) return;
    const under = document.elementFromPoint(e.clientX, e.clientY);
    const other = under && under.closest("#pad button");
    if (!other || other === button) return;
    release(button, e);
    hold(other, e);
  }

  function showControls(on) {
    if (document.body.classList.contains("touch") === on) return;
    document.body.classList.toggle("touch", on);
    karpo.layOut();
  }
  own.showControls = showControls;
  // A key from a real keyboard: one pressed while the typing field is not in use (the phone's own
  // keyboard types only into it), or a key a phone's keyboard does not have.
  own.realKey = (e) => {
    if (!karpo.typingFocused() || /^(Arrow|F\d|Page|Home|End|Insert|Escape|Tab)/.test(e.code)) showControls(false);
  };

  window.addEventListener("DOMContentLoaded", () => {
    for (const button of document.querySelectorAll(".controls button")) {
      if (button.id === "type") continue;
      button.addEventListener("pointerdown", (e) => hold(button, e));
      if (button.closest("#pad")) button.addEventListener("pointermove", (e) => slide(button, e));
      for (const end of ["pointerup", "pointercancel", "lostpointercapture"])
        button.addEventListener(end, (e) => release(button, e));
    }
    // The phone's keyboard comes up only for a focus given in a tap's own turn.
    const type = document.getElementById("type");
    type.addEventListener("pointerdown", (e) => e.preventDefault());
    type.addEventListener("click", () => karpo.focusTyping());
    // So does a tap on the picture while a name is typed.
    document.getElementById("stage").addEventListener("click", () => {
      if (karpo.nameLineShown()) karpo.focusTyping();
    });
    for (const panel of document.querySelectorAll(".controls"))
      panel.addEventListener("contextmenu", (e) => e.preventDefault());

    const coarse = window.matchMedia("(pointer: coarse)");
    showControls(coarse.matches);
    coarse.addEventListener("change", (e) => showControls(e.matches));
    document.addEventListener("pointerdown", (e) => {
      if (e.pointerType === "touch") showControls(true);
    }, true);
    // The picture is laid out again whenever its place changes size (the controls shown or
    // hidden, a turned phone, the phone's keyboard coming up).
    if (window.ResizeObserver)
      new ResizeObserver(() => karpo.layOut()).observe(document.getElementById("stage"));
  });
  return own;
}
