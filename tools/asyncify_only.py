#!/usr/bin/python3
"""The functions of the browser build that can be on the stack while the game waits.

    asyncify_only.py WASM-DIS PROGRAM.wasm OUT.txt
    asyncify_only.py link [--werror] -- LINK-COMMAND...

PROGRAM.wasm is the game linked with its function names kept and no optimisation of its own
(src/host/web/CMakeLists.txt links it so). Asyncify has to instrument every function from which a
wait can be reached: a call of one of the waiting imports (emscripten_sleep, the page's EM_ASYNC_JS
functions), of a function that can reach one, or of a function pointer that may be one. Asyncify's
own analysis takes any call through a pointer as reaching everything, which instruments nearly the
whole program; here a call through a pointer reaches only the functions of the table of its type,
an exception-catching call (invoke_*) whose pointer is a constant reaches just that function, and
the libraries' own calls through pointers reach none of the game's waits (library() below).
OUT.txt gets one name a line (a comma in a name written as *), for -sASYNCIFY_ONLY=@OUT.txt.

`link` runs a link of the browser build (CMake's launcher for it): the list its -sASYNCIFY_ONLY=@LIST
names is cut to the functions of that very link. The optimiser runs before Asyncify in the same
pass of the link, and folds some functions of the list into their callers (and the list, made
from the test build's program, names some the players' program has not); the link says which, in
its warnings, and is run again with the list without them (LIST.OUTPUT.linked), which must then draw no
warning from Asyncify. A function folded away is no function Asyncify could instrument: its body
is in its callers, which can reach the same wait and are in the list. Any other warning of
Asyncify's is shown, and with --werror fails the link, as a warning fails the C++ build.
"""
import os
import re
import subprocess
import sys

# Emscripten's own waiting imports (emcc.py, DEFAULT_ASYNCIFY_IMPORTS) and the page's.
WAITING_IMPORTS = {"emscripten_sleep", "emscripten_wget", "emscripten_wget_data", "emscripten_idb_load",
                   "emscripten_idb_store", "emscripten_idb_delete", "emscripten_idb_exists",
                   "emscripten_idb_load_blob", "emscripten_idb_store_blob", "SDL_Delay",
                   "emscripten_scan_registers", "emscripten_lazy_load_code", "emscripten_fiber_swap",
                   "fd_sync", "__wasi_fd_sync", "_emval_await", "_dlopen_js"}
CODE_TYPES = {"i": "i32", "j": "i64", "f": "f32", "d": "f64"}


def unescape(name):
    return re.sub(r"\\([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), name)


def library(name):
    """A function of the C or C++ library or of fmt, none of which ever calls back into a part of the
    game that waits (the game's waits are reached through its display, its host and its records
    file): a call through a pointer there is not taken to reach a wait. Callable wrappers
    (std::function, std::invoke) stay in the analysis, as does anything named after the game."""
    if "karpo" in name or name.startswith("(anonymous namespace)::") or name in ("main", "__original_main"):
        return False
    if name.startswith(("dynCall_", "legalstub$", "legalfunc$")) or re.search(r"std::__2::(__)?(function|invoke)", name):
        return False
    return True


def balanced(name):
    depth = 0
    for c in name:
        depth += (c in "([{<") - (c in ")]}>")
        if depth < 0:
            return False
    return depth == 0


def listed(name):
    """The name as Binaryen's list takes it: it splits the list at commas outside brackets and
    refuses brackets that do not pair up (operator<<=), so those become wildcards, which match; and
    emcc reads a dot in the list as a space (~RecordingHost().1 would name no function), so a dot
    becomes one too."""
    name = name.replace(",", "*").replace(".", "*")
    if not balanced(name):
        name = re.sub(r"[<>]", "*", name)
    if not balanced(name):
        name = re.sub(r"[][(){}<>]", "*", name)
    return name


def signature(header):
    params = tuple(re.findall(r"\(param (?:\$\S+ )?((?:[if](?:32|64) ?)+)\)", header))
    flat = tuple(t for group in params for t in group.split())
    results = tuple(t for group in re.findall(r"\(result ((?:[if](?:32|64) ?)+)\)", header) for t in group.split())
    return flat, results


ONLY_LIST = "-sASYNCIFY_ONLY=@"
# What the link says of a name in the list that names no function of it: the name as the list has
# it, then as the program would have it, in brackets.
NOT_IN_LINK = re.compile(r"^warning: Asyncify onlylist contained a non-(?:existing function name|matching pattern): "
                         r"(.*) \(\S*\)$")


def as_emcc_reads(name):
    """A name of the list as emcc hands it on to Asyncify, and as Asyncify's warnings quote it."""
    return name.replace(".", " ").replace("#", "&").replace("?", ",")


def run_link(command):
    """The link's status and its lines on stderr, which are passed on but for Asyncify's warnings."""
    done = subprocess.run(command, stderr=subprocess.PIPE, text=True)
    lines = done.stderr.splitlines()
    warnings = [line for line in lines if "asyncify" in line.lower() and "warning" in line.lower()]
    for line in lines:
        if line not in warnings:
            print(line, file=sys.stderr)
    return done.returncode, warnings


def link(args):
    werror = args[:1] == ["--werror"]
    command = args[args.index("--") + 1:]
    status, warnings = run_link(command)
    if status != 0 or not warnings:
        for line in warnings:
            print(line, file=sys.stderr)
        return status
    at = next((i for i, arg in enumerate(command) if arg.startswith(ONLY_LIST)), None)
    folded = {m.group(1) for m in map(NOT_IN_LINK.match, warnings) if m}
    if at is not None and folded:
        listed_path = command[at][len(ONLY_LIST):]
        with open(listed_path) as f:
            names = [line.rstrip("\n") for line in f if line.strip()]
        kept = [n for n in names if as_emcc_reads(n) not in folded]
        # One copy for each link (two links may run at once), named by what it writes.
        out = command[command.index("-o") + 1] if "-o" in command else "program"
        linked_path = listed_path + "." + re.sub(r"[^A-Za-z0-9.]+", "-", os.path.abspath(out)).strip("-") + ".linked"
        with open(linked_path, "w") as linked:
            linked.write("".join(n + "\n" for n in kept))
        print(f"asyncify_only: {len(names) - len(kept)} of the {len(names)} functions listed are not in the link "
              f"of {out}; linked again with {len(kept)}", file=sys.stderr)
        command = command[:at] + [ONLY_LIST + linked_path] + command[at + 1:]
        status, warnings = run_link(command)
        if status != 0:
            return status
    for line in warnings:
        print(line, file=sys.stderr)
    if warnings and werror:
        out = command[command.index("-o") + 1] if "-o" in command else ""
        print(f"asyncify_only: {len(warnings)} warnings from Asyncify in the link of {out}", file=sys.stderr)
        if out and os.path.exists(out):
            os.remove(out)
        return 1
    return 0


def main():
    if sys.argv[1:2] == ["link"]:
        return link(sys.argv[2:])
    wasm_dis, program, out_path = sys.argv[1:4]
    text = subprocess.run([wasm_dis, program], check=True, capture_output=True, text=True).stdout
    lines = text.split("\n")

    types = {}  # type name -> signature
    for m in re.finditer(r"^ \(type (\$\S+) \(func(.*)\)\)$", text, re.M):
        types[m.group(1)] = signature(m.group(2))
    waiting, invokes, sig_of = set(), {}, {}
    for m in re.finditer(r'^ \(import "[^"]+" "([^"]+)" \(func (\$\S+)(.*)\)\)$', text, re.M):
        field, name = m.group(1), m.group(2)
        sig_of[name] = signature(m.group(3))
        if field in WAITING_IMPORTS or field.startswith("__asyncjs__"):
            waiting.add(name)
        elif field.startswith("invoke_"):
            code = field[len("invoke_"):]
            invokes[name] = (tuple(CODE_TYPES[c] for c in code[1:]), () if code[0] == "v" else (CODE_TYPES[code[0]],))
    table = {}
    for m in re.finditer(r"^ \(elem \(i32\.const (\d+)\)((?: \$\S+)*)\)$", text, re.M):
        for k, name in enumerate(m.group(2).split()):
            table[int(m.group(1)) + k] = name

    calls = {}  # function -> the functions and imports it may call
    current = None
    for i, line in enumerate(lines):
        if line.startswith(" (func "):
            m = re.match(r" \(func (\$\S+)(.*)$", line)
            current = m.group(1)
            sig_of[current] = signature(m.group(2))
            calls[current] = set()
            continue
        if current is None:
            continue
        m = re.search(r"\(call (\$[^\s)]+)", line)  # a name's own brackets are written \28 \29
        if m:
            callee = m.group(1)
            if callee in invokes:
                k = re.match(r"\s*\(i32\.const (\d+)\)", lines[i + 1])
                calls[current].add(("table", int(k.group(1))) if k else ("type", invokes[callee]))
            else:
                calls[current].add(callee)
            continue
        m = re.search(r"\(call_indirect (?:\$\S+ )?\(type (\$\S+)\)", line)
        if m:
            calls[current].add(("type", types[m.group(1)]))

    by_type = {}
    for name in table.values():
        by_type.setdefault(sig_of.get(name), set()).add(name)

    def callees(f):
        if library(unescape(f[1:])):
            return
        for c in calls.get(f, ()):
            if isinstance(c, tuple):
                if c[0] == "table":
                    if c[1] in table:
                        yield table[c[1]]
                else:
                    yield from by_type.get(c[1], ())
            else:
                yield c

    callers = {}
    for f in calls:
        for c in callees(f):
            callers.setdefault(c, set()).add(f)
    reach, todo = set(), list(waiting)
    while todo:
        f = todo.pop()
        for caller in callers.get(f, ()):
            if caller not in reach:
                reach.add(caller)
                todo.append(caller)
    names = sorted(listed(unescape(f[1:])) for f in reach if f not in waiting)
    with open(out_path, "w") as out:
        out.write("".join(n + "\n" for n in names))
    print(f"asyncify_only: {len(names)} of {len(calls)} functions can reach a wait", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
