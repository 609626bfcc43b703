#!/usr/bin/python3
"""Makes the browser's site an app the browser can keep, after the game is linked:

    make_site.py SITE VERSION ICON.pam SW-TEMPLATE INDEX.html MANIFEST

SITE holds index.html, karpo.js and karpo.wasm. Added beside them: the icons (the game's figure from
ICON.pam, each pixel repeated a whole number of times, as the desktop icons are), karpo.webmanifest
(MANIFEST, the site's own, its icons checked against those made), and sw.js, the service worker that keeps the site's files for offline play under a cache named by
VERSION and a hash of the files, so that a new build is taken on the next visit. The page
(INDEX.html, written into SITE) is stamped with the build, so that its requests name its own files. Then every file
that compresses gets a .gz copy (zopfli, or gzip -9) and a .br copy (brotli, when installed).
"""
import gzip
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import zlib

BACKGROUND = (0, 0, 0)  # the picture's own black, behind the figure on a maskable icon
COMPRESSED = (".html", ".js", ".wasm", ".webmanifest")


def read_pam(path):
    with open(path, "rb") as f:
        data = f.read()
    header, _, pixels = data.partition(b"ENDHDR\n")
    fields = dict(line.split(b" ", 1) for line in header.split(b"\n")[1:] if b" " in line)
    width, height = int(fields[b"WIDTH"]), int(fields[b"HEIGHT"])
    if int(fields[b"DEPTH"]) != 4 or len(pixels) != width * height * 4:
        raise SystemExit(f"make_site: {path} is not an RGBA PAM picture")
    return width, height, pixels


def png(width, height, rgba):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def icon(figure, size, fill_share, background=None):
    """The figure repeated the most whole times that fit fill_share of size, centred on size x size."""
    width, height, pixels = figure
    scale = max(1, int(size * fill_share) // max(width, height))
    out = bytearray((bytes(background) + b"\xff") * size * size if background else bytes(size * size * 4))
    left, top = (size - width * scale) // 2, (size - height * scale) // 2
    for y in range(height * scale):
        for x in range(width * scale):
            p = ((y // scale) * width + x // scale) * 4
            if pixels[p + 3]:
                q = ((top + y) * size + left + x) * 4
                out[q:q + 4] = pixels[p:p + 4]
    return png(size, size, bytes(out))


def compress(path):
    with open(path, "rb") as f:
        data = f.read()
    if shutil.which("zopfli"):
        subprocess.run(["zopfli", "--i10", "-c", path], check=True, stdout=open(path + ".gz", "wb"))
    else:
        with open(path + ".gz", "wb") as f:
            f.write(gzip.compress(data, 9, mtime=0))
    if shutil.which("brotli"):
        subprocess.run(["brotli", "-f", "-q", "11", "-o", path + ".br", path], check=True)
    elif os.path.exists(path + ".br"):
        os.remove(path + ".br")


def main():
    site, version, icon_pam, sw_template, index_source, manifest_source = sys.argv[1:7]
    shutil.copyfile(index_source, os.path.join(site, "index.html"))
    figure = read_pam(icon_pam)
    icons = {"icons/karpo-48.png": icon(figure, 48, 1.0), "icons/karpo-192.png": icon(figure, 192, 1.0),
             "icons/karpo-512.png": icon(figure, 512, 1.0),
             # A maskable icon keeps its figure inside the middle 80 % circle, on a full background.
             "icons/karpo-maskable-512.png": icon(figure, 512, 0.55, BACKGROUND)}
    os.makedirs(os.path.join(site, "icons"), exist_ok=True)
    for name, data in icons.items():
        with open(os.path.join(site, name), "wb") as f:
            f.write(data)
    # The manifest is the site's own file; the icons it names must be the ones made here.
    with open(manifest_source, encoding="utf-8") as f:
        manifest = json.load(f)
    named = {entry["src"] for entry in manifest.get("icons", [])}
    if not named <= set(icons):
        raise SystemExit(f"make_site: {manifest_source} names icons that are not made: {sorted(named - set(icons))}")
    shutil.copyfile(manifest_source, os.path.join(site, "karpo.webmanifest"))

    # The build: the files as linked and copied, before they are stamped.
    files = ["index.html", "karpo.js", "karpo.wasm", "karpo.webmanifest"] + sorted(icons)
    digest = hashlib.sha256()
    for name in files:
        with open(os.path.join(site, name), "rb") as f:
            digest.update(name.encode() + b"\0" + f.read())
    build = digest.hexdigest()[:12]
    wasm_size = os.path.getsize(os.path.join(site, "karpo.wasm"))

    def stamp(name, old, new):
        path = os.path.join(site, name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if old not in text:
            raise SystemExit(f"make_site: {name} has no {old!r} to stamp")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new, 1))
    stamp("index.html", 'src="karpo.js"', f'src="karpo.js?b={build}"')
    stamp("index.html", '<meta name="karpo-build" content="">',
          f'<meta name="karpo-build" content="{version}-{build}" data-wasm-bytes="{wasm_size}">')
    urls = ["./", "index.html", f"karpo.js?b={build}", f"karpo.wasm?b={build}", "karpo.webmanifest"] + sorted(icons)
    with open(sw_template, encoding="utf-8") as f:
        sw = f.read()
    sw = sw.replace("@CACHE@", f"karpo-{version}-{build}").replace("[/* @FILES@ */]", json.dumps(urls))
    with open(os.path.join(site, "sw.js"), "w", encoding="utf-8") as f:
        f.write(sw)

    for name in sorted(os.listdir(site)):
        if name.endswith(COMPRESSED):
            compress(os.path.join(site, name))
    print(f"make_site: build {version}-{build}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
