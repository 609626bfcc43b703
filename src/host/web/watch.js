// Recordings in the page: "download recording" gives the keys of the game running or last played as
// a key script (`karpo --headless --keys` replays it); "watch a recording" and "?replay=URL" (a file
// of the same site) play one as the window's --replay does, against a copy of the records
// (web_replay.h). While it plays the status line says how it stands, and Space, "+", "-" and Esc (the
// touch buttons beside the status line too) steer it.

/* global karpoShare */
(function () {
  "use strict";
  const karpo = Module.karpo;
  const test = window.karpoTest;
  // The largest recording the game takes (web_replay.h).
  const largestRecording = () => Module._karpo_largest_recording();
  karpo.largestRecording = largestRecording;
  const share = karpoShare(karpo);
  test.replay = null;         // how the recording watched stands, as the game last said
  // The pictures at the snapshot lines of a recording watched, by name, in stepped play (for the
  // browser tests).
  test.snapshots = new URLSearchParams(location.search).has("stepped") ? {} : null;

  // A new game watches nothing until it is told to.
  const started = karpo.gameStarted;
  karpo.gameStarted = function () {
    started();
    test.replay = null;
    document.body.classList.remove("watching");
  };
  // How the recording stands, and the game's words for it.
  karpo.replayChanged = function (state, words) {
    test.replay = state;
    document.body.classList.toggle("watching", state.watching);
    karpo.status(words);
  };
  karpo.replaySnapshot = function (name) {
    if (!test.snapshots) return;
    const picture = karpo.picture;
    test.snapshots[name] = picture.getContext("2d").getImageData(0, 0, picture.width, picture.height);
  };

  // "?replay=URL": fetched before the first game. The bytes in the game's memory (their length
  // at sizeAt), or 0 when there is none to watch.
  karpo.fetchRecording = async function (sizeAt) {
    // A link's fragment holding a recording: read whole and checked before anything of it plays.
    const fragment = share.addressedFragment();
    if (fragment !== null) {
      const got = await share.recordingIn(fragment);
      if (!got.bytes) {
        karpo.status("The recording in the link cannot be watched: " + got.why + ".");
        return 0;
      }
      HEAP32[sizeAt >> 2] = got.bytes.length;
      return karpo.toGame(got.bytes);
    }
    const named = new URLSearchParams(location.search).get("replay");
    if (named === null) return 0;
    const refuse = (why) => {
      karpo.status("The recording in the address cannot be watched: " + why + ".");
      return 0;
    };
    let url;
    try {
      url = new URL(named, location.href);
    } catch (e) {
      return refuse("it is no address");
    }
    if (url.origin !== location.origin) return refuse("it is not on this site");
    let bytes;
    try {
      const response = await fetch(url, { mode: "same-origin", credentials: "same-origin" });
      if (!response.ok) return refuse("the site answers " + response.status);
      if (Number(response.headers.get("Content-Length")) > largestRecording())
        return refuse("it is too large for a recording");
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch (e) {
      return refuse("it could not be fetched");
    }
    if (bytes.length > largestRecording()) return refuse("it is too large for a recording");
    HEAP32[sizeAt >> 2] = bytes.length;
    return karpo.toGame(bytes);
  };

  // The recording of the game running or last played, or null before the game has started.
  karpo.recordingBytes = function () {
    try {
      const at = Module._karpo_recording();
      return HEAPU8.slice(at, at + Module._karpo_recording_size());
    } catch (e) {
      return null;
    }
  };

  function downloadRecording() {
    const bytes = karpo.recordingBytes();
    if (!bytes) return;
    if (!bytes.length) {
      karpo.status("No recording yet: the game has not read its clock.");
      return;
    }
    karpo.download(bytes, "karpo-recording.keys", "text/plain");
  }

  async function watchFile(chosen) {
    let said;
    let at = 0;
    try {
      if (chosen.size > largestRecording()) {
        karpo.status("Not watched: " + chosen.name + " is too large for a recording.");
        return;
      }
      const bytes = new Uint8Array(await chosen.arrayBuffer());
      at = karpo.toGame(bytes);
      said = UTF8ToString(Module._karpo_watch(at, bytes.length));
    } catch (e) {
      said = "the game has not started yet";
    } finally {
      if (at) Module._free(at);
    }
    if (said) karpo.status("Not watched: " + chosen.name + (said.startsWith("line ") ? " " : ": ") + said + ".");
  }

  window.addEventListener("DOMContentLoaded", () => {
    // A button keeps no focus: Space, which pauses a replay, would press it again.
    const download = document.getElementById("download-recording");
    download.addEventListener("click", () => {
      download.blur();
      downloadRecording();
      if (karpo.nameLineShown()) karpo.focusTyping();
    });
    const file = document.getElementById("recording-file");
    const watch = document.getElementById("watch");
    watch.addEventListener("click", () => {
      watch.blur();
      file.click();
    });
    file.addEventListener("change", () => {
      const chosen = file.files[0];
      file.value = "";
      if (chosen) watchFile(chosen);
    });
    // The touch buttons that steer a replay give the keys the keyboard would.
    for (const button of document.querySelectorAll("#replay-keys button")) {
      button.addEventListener("pointerdown", (e) => {
        e.preventDefault();
        if (button.dataset.code) karpo.pressKey(button.dataset.code);
        else karpo.typeText(button.dataset.text);
      });
    }
  });
})();
