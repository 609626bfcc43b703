#!/usr/bin/python3
"""The codes the game and the page both read, for the page's scripts:

    page_codes.py PAGE_CODES.h OUT.js

Every `enum class NAME : int { name = number, ... };` of PAGE_CODES.h becomes a member of the
frozen object karpoCodes (karpoCodes.NAME.name), which the page's scripts read; the C++ reads the
enums themselves.
"""
import json
import re
import sys

ENUM = re.compile(r"^enum class (\w+) : int \{([^}]*)\};", re.M)
MEMBER = re.compile(r"^\s*(\w+) = (-?\d+)\s*$")


def main():
    header, out = sys.argv[1:3]
    with open(header, encoding="utf-8") as f:
        text = f.read()
    codes = {}
    for name, body in ENUM.findall(text):
        members = {}
        for item in body.split(","):
            m = MEMBER.match(item)
            if not m:
                raise SystemExit(f"page_codes: {header}: {name}: '{item.strip()}' is no 'name = number'")
            members[m.group(1)] = int(m.group(2))
        codes[name] = members
    if not codes:
        raise SystemExit(f"page_codes: {header} has no enum class NAME : int {{ ... }};")
    lines = [f"  {name}: Object.freeze({json.dumps(members)})," for name, members in codes.items()]
    with open(out, "w", encoding="utf-8") as f:
        f.write("// The codes the game and the page both read (written by tools/page_codes.py from page_codes.h).\n"
                "const karpoCodes = Object.freeze({\n" + "\n".join(lines) + "\n});\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
