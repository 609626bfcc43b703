// Recordings in the page: "download recording" gives the keys of the game running or last played as
// a key script (`karpo --headless --keys` replays it); "watch a recording" and "?replay=URL" (a file
// of the same site) play one as the window's --replay does, against a copy of the records
// (web_replay.h). While it plays the status line says how it stands, and Space, "+", "-" and Esc (the
// touch buttons beside the status line too) steer it. A part of Module.karpo (bridge.js), `karpo` here.

function karpoWatch(karpo) {  // eslint-disable-line no-unused-vars
  "use strict";
  const own = {};
  // The largest recording the game takes (web_replay.h).
  const largestRecording = () => Module._karpo_largest_recording();
  own.largestRecording = largestRecording;

  // A new game watches nothing until it is told to.
  own.gameStarted = function () {
    document.body.classList.remove("watching");
  };
  // How the recording stands, and the game's words for it.
  own.replayChanged = function (state, words) {
    document.body.classList.toggle("watching", state.watching);
    karpo.status(words);
  };

  // "?replay=URL": fetched before the first game. The bytes in the game's memory (their length
  // at sizeAt), or 0 when there is none to watch.
  own.fetchRecording = async function (sizeAt) {
    // A link's fragment holding a recording (share.js): read whole and checked before anything of
    // it plays.
    const linked = await karpo.linkedRecording();
    if (linked) {
      if (!linked.bytes) {
        karpo.status("The recording in the link cannot be watched: " + linked.why + ".");
        return 0;
      }
      HEAP32[sizeAt >> 2] = linked.bytes.length;
      return karpo.toGame(linked.bytes);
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
      // Read up to the limit and no further, whatever the length said (a compressed answer's length
      // is not its text's).
      const reader = response.body.getReader();
      const parts = [];
      let got = 0;
      for (;;) {
        const part = await reader.read();
        if (part.done) break;
        got += part.value.length;
        if (got > largestRecording()) {
          reader.cancel().catch(() => {});
          return refuse("it is too large for a recording");
        }
        parts.push(part.value);
      }
      bytes = new Uint8Array(got);
      let at = 0;
      for (const part of parts) {
        bytes.set(part, at);
        at += part.length;
      }
    } catch (e) {
      return refuse("it could not be fetched");
    }
    if (bytes.length > largestRecording()) return refuse("it is too large for a recording");
    HEAP32[sizeAt >> 2] = bytes.length;
    return karpo.toGame(bytes);
  };

  // The recording of the game running or last played, or null before the game has started.
  own.recordingBytes = function () {
    try {
      const at = Module._karpo_recording();
      return HEAPU8.slice(at, at + Module._karpo_recording_size());
    } catch (e) {
      return null;
    }
  };

  function downloadRecording() {
    const bytes = own.recordingBytes();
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
    karpo.onButton("download-recording", downloadRecording);
    // A button keeps no focus: Space, which pauses a replay, would press it again.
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
  return own;
}
