// The page's storage code (the records' entries in the browser's localStorage, src/host/web/pre.js)
// on its own, in node, against a storage that fills up, refuses to be read, or holds an entry that
// cannot be read: each write answers the code the game reads (page_codes.h), a read that fails
// reads as no entry, and a replace that does not fit leaves the entries as they were.
//   node tests/web/storage_test.js [pre.js page_codes.h]
// Each case prints its name and its verdict; the status is 1 when any failed.
/* eslint-env node */
"use strict";

const assert = require("assert");
const childProcess = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const vm = require("vm");

const root = path.join(__dirname, "..", "..");
const preJs = process.argv[2] || path.join(root, "src", "host", "web", "pre.js");
const codesHeader = process.argv[3] || path.join(root, "src", "host", "web", "page_codes.h");

// The codes as the page's build writes them for its scripts.
function codesScript() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "karpo-storage-"));
  try {
    const out = path.join(dir, "page_codes.js");
    childProcess.execFileSync("/usr/bin/python3", [path.join(root, "tools", "page_codes.py"), codesHeader, out]);
    return fs.readFileSync(out, "utf8");
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function domError(name) {
  const e = new Error(name);
  e.name = name;
  return e;
}

// localStorage as a browser keeps it, with room for `room` characters of keys and values. Reading
// throws when `unreadable` (a page whose storage the browser withholds), and so does reading any key
// in `unreadableKeys`.
class FakeStorage {
  constructor(room = 1 << 20) {
    this.entries = new Map();
    this.room = room;
    this.unreadable = false;
    this.unreadableKeys = new Set();
    this.refuseWrites = null;  // the name of the error every write throws, if any
  }
  used() {
    let n = 0;
    for (const [k, v] of this.entries) n += k.length + v.length;
    return n;
  }
  get length() {
    if (this.unreadable) throw domError("SecurityError");
    return this.entries.size;
  }
  key(i) {
    if (this.unreadable) throw domError("SecurityError");
    const keys = [...this.entries.keys()];
    return i < keys.length ? keys[i] : null;
  }
  getItem(key) {
    if (this.unreadable || this.unreadableKeys.has(key)) throw domError("SecurityError");
    return this.entries.has(key) ? this.entries.get(key) : null;
  }
  setItem(key, value) {
    if (this.refuseWrites) throw domError(this.refuseWrites);
    value = String(value);
    const old = this.entries.has(key) ? key.length + this.entries.get(key).length : 0;
    if (this.used() - old + key.length + value.length > this.room) throw domError("QuotaExceededError");
    this.entries.set(key, value);
  }
  removeItem(key) {
    if (this.refuseWrites) throw domError(this.refuseWrites);
    this.entries.delete(key);
  }
}

// The page's storage object, from pre.js run as the page runs it, against `localStorage` and the
// browser's `locks` (none: a browser without Web Locks).
function pageStorage(localStorage, locks) {
  const context = {
    localStorage,
    navigator: locks ? { locks } : {},
    AbortSignal: { timeout: () => ({}) },
    performance: { now: () => 0 },
    window: { addEventListener() {} },
    Module: {},
  };
  vm.createContext(context);
  vm.runInContext(codesScript(), context, { filename: "page_codes.js" });
  vm.runInContext(fs.readFileSync(preJs, "utf8"), context, { filename: preJs });
  const own = vm.runInContext("karpoPage({})", context);
  return { storage: own.storage, codes: vm.runInContext("karpoCodes.Stored", context) };
}

// Web Locks that grant every lock, none (the lock held elsewhere for all of the wait), or throw.
function locksThat(how) {
  return {
    request(name, options, callback) {
      if (how === "grant") return Promise.resolve(callback({ name }));
      if (how === "held") return Promise.resolve(callback(null));
      return Promise.reject(domError(how));
    },
  };
}

const cases = [
  ["an entry written where there is room", () => {
    const ls = new FakeStorage();
    const { storage, codes } = pageStorage(ls);
    assert.strictEqual(storage.set("karpo.slot.1", "AAAA"), codes.kept);
    assert.strictEqual(ls.entries.get("karpo.slot.1"), "AAAA");
    assert.strictEqual(storage.get("karpo.slot.1"), "AAAA");
  }],
  ["storage full: the write answers no room and the entry stays as it was", () => {
    const ls = new FakeStorage(40);
    ls.entries.set("karpo.slot.1", "old");
    const { storage, codes } = pageStorage(ls);
    assert.strictEqual(storage.set("karpo.slot.1", "x".repeat(64)), codes.noRoom);
    assert.strictEqual(ls.entries.get("karpo.slot.1"), "old");
  }],
  ["a write refused for another reason answers failed", () => {
    const ls = new FakeStorage();
    ls.refuseWrites = "SecurityError";
    const { storage, codes } = pageStorage(ls);
    assert.strictEqual(storage.set("karpo.slot.1", "AAAA"), codes.failed);
  }],
  ["an unreadable entry reads as none, the others as they are", () => {
    const ls = new FakeStorage();
    ls.entries.set("karpo.slot.1", "one");
    ls.entries.set("karpo.slot.2", "two");
    ls.unreadableKeys.add("karpo.slot.1");
    const { storage } = pageStorage(ls);
    assert.strictEqual(storage.listKeys(), 2);
    assert.strictEqual(storage.get("karpo.slot.1"), null);
    assert.strictEqual(storage.get("karpo.slot.2"), "two");
  }],
  ["a storage withheld from the page lists no entries and reads none", () => {
    const ls = new FakeStorage();
    ls.entries.set("karpo.slot.1", "one");
    ls.unreadable = true;
    const { storage } = pageStorage(ls);
    assert.strictEqual(storage.listKeys(), 0);
    assert.deepStrictEqual([...storage.listed], []);
    assert.strictEqual(storage.get("karpo.slot.1"), null);
  }],
  ["a replace that fits: the old entries gone, the new ones there", () => {
    const ls = new FakeStorage();
    ls.entries.set("karpo.slot.1", "one");
    ls.entries.set("karpo.slot.3", "three");
    const { storage, codes } = pageStorage(ls);
    assert.strictEqual(storage.replace(["karpo.slot.1", "karpo.slot.3"], [["karpo.slot.2", "two"]]), codes.kept);
    assert.deepStrictEqual([...ls.entries], [["karpo.slot.2", "two"]]);
  }],
  ["storage full in a replace: no room, and every entry as it was", () => {
    const ls = new FakeStorage(60);
    ls.entries.set("karpo.slot.1", "one");
    ls.entries.set("other", "kept by another page");
    const before = [...ls.entries];
    const { storage, codes } = pageStorage(ls);
    const entries = [["karpo.slot.1", "new"], ["karpo.slot.2", "x".repeat(64)]];
    assert.strictEqual(storage.replace(["karpo.slot.1"], entries), codes.noRoom);
    assert.deepStrictEqual([...ls.entries].sort(), before.sort());
  }],
  ["a replace in a storage withheld from the page fails and changes nothing", () => {
    const ls = new FakeStorage();
    ls.entries.set("karpo.slot.1", "one");
    ls.unreadable = true;
    const { storage, codes } = pageStorage(ls);
    assert.strictEqual(storage.replace(["karpo.slot.1"], [["karpo.slot.1", "new"]]), codes.failed);
    assert.strictEqual(ls.entries.get("karpo.slot.1"), "one");
  }],
  ["a write under a lock: kept, locked when another page holds it, no room when full", async () => {
    const table = [
      // [locks, room, the answer]
      [locksThat("grant"), 1 << 20, "kept"],
      [undefined, 1 << 20, "kept"],
      [locksThat("held"), 1 << 20, "locked"],
      [locksThat("TimeoutError"), 1 << 20, "locked"],
      [locksThat("AbortError"), 1 << 20, "locked"],
      [locksThat("InvalidStateError"), 1 << 20, "failed"],
      [locksThat("grant"), 10, "noRoom"],
      [undefined, 10, "noRoom"],
    ];
    for (const [locks, room, answer] of table) {
      const ls = new FakeStorage(room);
      const { storage, codes } = pageStorage(ls, locks);
      const got = await storage.put("karpo.slot.4", "karpo.slot.4", "AAAAAAAAAAAA", 100);
      assert.strictEqual(got, codes[answer], `locks ${locks ? "given" : "none"}, room ${room}: ${answer}`);
      assert.strictEqual(ls.entries.has("karpo.slot.4"), answer === "kept");
    }
  }],
];

(async () => {
  let failed = 0;
  for (const [name, run] of cases) {
    try {
      await run();
      console.log(`storage test: ${name}: passed`);
    } catch (e) {
      ++failed;
      console.log(`storage test: ${name}: FAILED\n  ${String(e.stack || e).split("\n").join("\n  ")}`);
    }
  }
  console.log(failed ? `storage test: ${failed} of ${cases.length} cases FAILED` :
                       `storage test: passed (${cases.length} cases)`);
  process.exit(failed ? 1 : 0);
})();
