// A recording in a link: "share" makes a link to this page whose fragment holds the recording of the
// game running (or the last one played or watched) whole, and a page opened with such a link watches
// it as "?replay=" does. The fragment is the one `karpo --share` prints (share_link.h): "karpo1.",
// then in base64url without padding the key script in zlib's format (the browser's own
// CompressionStream("deflate"), which is zlib's default deflate) and the CRC-32 of those bytes. The
// CRC refuses a link changed at any one character (a change deflate's inflater would never see, in
// bits it does not read, too); the fragment is read strictly and whole before a key of it is played,
// and one longer than the largest recording can give is refused before anything of it is decoded.
// The fragment never leaves the browser: a web server is not sent what follows the "#". A part of
// Module.karpo (bridge.js), `karpo` here.

// The browser's own streams, newer than eslint's list of its globals.
/* global CompressionStream, DecompressionStream */
function karpoShare(karpo) {  // eslint-disable-line no-unused-vars
  "use strict";
  const own = {};
  const mark = "karpo1.";
  const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  const values = new Map(Array.from(alphabet, (c, i) => [c, i]));

  const crcTable = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c;
  });
  function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }

  function base64Url(bytes) {
    let out = "";
    let bits = 0;
    let held = 0;
    for (const b of bytes) {
      bits = (bits << 8 | b) & 0xFFFFFF;
      held += 8;
      while (held >= 6) {
        held -= 6;
        out += alphabet[(bits >>> held) & 63];
      }
    }
    if (held > 0) out += alphabet[(bits << (6 - held)) & 63];
    return out;
  }

  // The bytes of base64url `text` in its one form, or the reason it is none.
  function fromBase64Url(text) {
    if (text.length % 4 === 1) return { why: "it is damaged: cut short or lengthened" };
    const out = new Uint8Array(Math.floor(text.length * 3 / 4));
    let bits = 0;
    let held = 0;
    let at = 0;
    for (let k = 0; k < text.length; ++k) {
      const v = values.get(text[k]);
      if (v === undefined) {
        return { why: "it is damaged: character " + (k + mark.length + 1) + " is none a link's recording is written in" };
      }
      bits = (bits << 6 | v) & 0xFFFFFF;
      held += 6;
      if (held >= 8) {
        held -= 8;
        out[at++] = (bits >>> held) & 0xFF;
      }
    }
    if ((bits & ((1 << held) - 1)) !== 0) return { why: "it is damaged: its last character is none a writer makes" };
    return { bytes: out };
  }

  // The longest fragment a recording of `largest` bytes can give: zlib's bound of what deflate
  // makes of it (compressBound), its CRC, in base64url (share_link.cpp's longestFragment).
  function longestFragment(largest) {
    const bound = largest + Math.floor(largest / 4096) + Math.floor(largest / 16384) +
                  Math.floor(largest / 33554432) + 13;
    return mark.length + Math.floor(((bound + 4) * 4 + 2) / 3);
  }
  own.longestFragment = () => longestFragment(karpo.largestRecording());

  async function allOf(stream, largest) {
    const reader = stream.getReader();
    const parts = [];
    let got = 0;
    for (;;) {
      const part = await reader.read();
      if (part.done) break;
      got += part.value.length;
      if (got > largest) {
        reader.cancel().catch(() => {});
        return null;
      }
      parts.push(part.value);
    }
    const bytes = new Uint8Array(got);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  }

  // The fragment that holds the recording `bytes`.
  own.fragmentFor = async function (bytes) {
    const deflated = await allOf(new Blob([bytes]).stream().pipeThrough(new CompressionStream("deflate")), Infinity);
    const check = crc32(deflated);
    const whole = new Uint8Array(deflated.length + 4);
    whole.set(deflated);
    whole.set([check >>> 24, (check >>> 16) & 0xFF, (check >>> 8) & 0xFF, check & 0xFF], deflated.length);
    return mark + base64Url(whole);
  };

  // The recording a fragment holds: { bytes }, or { why } in words.
  own.recordingIn = async function (fragment) {
    const largest = karpo.largestRecording();
    if (!fragment.startsWith(mark)) {
      return { why: "it holds no recording of karpo (a recording's link goes on \"#" + mark + "\")" };
    }
    if (fragment.length > longestFragment(largest)) {
      return { why: "it is longer than a recording's link can be (" + longestFragment(largest) + " characters after the \"#\")" };
    }
    const decoded = fromBase64Url(fragment.slice(mark.length));
    if (!decoded.bytes) return decoded;
    const data = decoded.bytes;
    if (data.length < 4) return { why: "it is damaged: cut short" };
    const n = data.length - 4;
    const held = ((data[n] << 24) | (data[n + 1] << 16) | (data[n + 2] << 8) | data[n + 3]) >>> 0;
    const deflated = data.subarray(0, n);
    if (crc32(deflated) !== held) return { why: "it is damaged: cut short or altered (its check does not hold)" };
    let bytes;
    try {
      bytes = await allOf(new Blob([deflated]).stream().pipeThrough(new DecompressionStream("deflate")), largest);
    } catch (e) {
      return { why: "it is damaged: cut short or altered" };
    }
    if (!bytes) return { why: "it holds more than a recording can (" + (largest >> 20) + " MiB)" };
    return { bytes };
  };

  // The recording the page's own address holds after its "#": { bytes }, { why } it holds none
  // whole, or null when the address has no fragment (or one naming a part of the page).
  own.linkedRecording = async function () {
    const fragment = location.hash.slice(1);
    if (!fragment) return null;
    if (!fragment.startsWith(mark) && document.getElementById(decodeURIComponent(fragment))) return null;
    return own.recordingIn(fragment);
  };

  // "share": the link to this page holding the recording of the game running or last played.
  async function share() {
    const bytes = karpo.recordingBytes();
    if (!bytes) return;
    if (!bytes.length) {
      karpo.status("No recording yet: the game has not read its clock.");
      return;
    }
    let link;
    try {
      link = location.origin + location.pathname + "#" + await own.fragmentFor(bytes);
    } catch (e) {
      karpo.status("No link: this browser cannot compress (" + e.message + ").");
      return;
    }
    if (navigator.share) {
      try {
        await navigator.share({ title: "karpo", text: "A game of karpo, to watch", url: link });
        karpo.status("Shared: the link holds the whole game (" + link.length + " characters).");
      } catch (e) {
        if (e.name !== "AbortError") karpo.status("Not shared: " + e.message);
      }
      return;
    }
    try {
      await navigator.clipboard.writeText(link);
      karpo.status("The link to this game is copied (" + link.length + " characters): opened, it plays the game.");
    } catch (e) {
      karpo.status("The link could not be copied: " + e.message);
    }
  }

  // A recording's link pasted into the address of this page while it is open changes only the
  // fragment, which loads nothing: the page is loaded again to watch it.
  window.addEventListener("hashchange", () => {
    if (location.hash.startsWith("#" + mark)) location.reload();
  });

  window.addEventListener("DOMContentLoaded", () => {
    karpo.onButton("share", share);
  });
  return own;
}
