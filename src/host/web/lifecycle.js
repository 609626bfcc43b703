// The page from one game to the next: the player's slot kept when the tab is hidden, closed or
// reloaded; "play again" after the end; a new game from the title once records are loaded or a
// recording is to be watched. A part of Module.karpo (bridge.js), `karpo` here.

function karpoLifecycle(karpo) {  // eslint-disable-line no-unused-vars
  "use strict";
  const own = {};
  let playAgain = null;  // set while a game is over and the next one waits for the player
  let over = false;      // the game is over (and the next not started)

  own.gameStarted = function () {
    karpo.events.length = 0;  // keys given after the end are not the new game's
    over = false;
    playAgain = null;
    const again = document.getElementById("again");
    if (again) again.hidden = true;
  };
  own.gameEnded = function () {
    over = true;
    document.getElementById("again").hidden = false;
  };
  own.gameOver = () => over;
  own.playAgainAsked = () => new Promise((resolve) => { playAgain = resolve; });
  function startAgain() {
    const resolve = playAgain;
    if (!resolve) return false;
    playAgain = null;
    karpo.status("");
    resolve();
    return true;
  }

  // Records were loaded, or a recording is to be watched: the running game gives way to a new one.
  own.startAgain = function () {
    if (startAgain()) return;
    let running = 0;
    try { running = Module._karpo_restart(); } catch (e) { /* the game has not started yet */ }
    if (!running) return;
    karpo.wake();
    karpo.gaveWay();
  };

  // Hidden, closed or reloaded: the slot is written now, as "q" would write it; a hidden page may
  // never run again.
  function keepNow() {
    let kept = 0;
    try { kept = Module._karpo_save_now(); } catch (e) { return; }
    if (kept < 0) {
      karpo.status("The records could not be kept: the browser has " +
                   (kept === karpoCodes.Stored.noRoom ? "no room for them." : "refused them."));
    }
  }
  document.addEventListener("visibilitychange", () => { if (document.hidden) keepNow(); });
  window.addEventListener("pagehide", keepNow);

  window.addEventListener("DOMContentLoaded", () => {
    document.getElementById("again").addEventListener("click", startAgain);
    document.addEventListener("keydown", (e) => {
      if (playAgain && (e.code === "Enter" || e.code === "NumpadEnter")) startAgain();
    });
    document.getElementById("stage").addEventListener("click", () => { if (playAgain) startAgain(); });
  });
  return own;
}
