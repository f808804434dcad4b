#!/usr/bin/env python3
"""What the build's include roots cannot refuse, checked over the sources.

The build already fails an include of a layer that a folder does not link.
It cannot see a system header or a system call, nor an include that climbs
out of its folder with "../". Three rules cover those:

  - only terminal/ includes the curses headers;
  - only diskette/, printer/, terminal/ and app/ touch the file system or
    start processes (the headers and calls that do, listed below);
  - no include names a path with "..".

Usage: check_layers.py SOURCE_DIR. Prints each breach as FILE:LINE: RULE and
exits 1 when there is one.
"""

import os
import re
import sys

CURSES_HEADERS = re.compile(
    r"#\s*include\s*<(?:ncursesw?/)?(n?curses\w*\.h|term\.h|panel\.h)>")
CURSES_FOLDERS = {"terminal"}

# Headers whose only use is files, directories or processes, and the calls
# that reach them without a header of their own (<cstdio>'s rename, remove
# and fopen).
HOST_HEADERS = re.compile(
    r"#\s*include\s*<(filesystem|fstream|fcntl\.h|unistd\.h|sys/stat\.h|"
    r"sys/types\.h|sys/file\.h|sys/wait\.h|spawn\.h|dirent\.h|"
    r"sys/mman\.h|sys/mount\.h|sys/statvfs\.h)>")
HOST_CALLS = re.compile(
    r"(std::filesystem\b|\bstd::[io]?fstream\b|"
    r"\bstd::(?:rename|fopen)\s*\(|"
    r"(?<![\w.>:])::(?:open|openat|creat|rename|renameat|remove|unlink|"
    r"unlinkat|mkdir|mkdirat|rmdir|fsync|fdatasync|flock|fopen|popen|fork|"
    r"vfork|execv|execve|execvp|posix_spawn|posix_spawnp|opendir)\s*\()")
HOST_FOLDERS = {"diskette", "printer", "terminal", "app"}

PARENT_INCLUDE = re.compile(r'#\s*include\s*[<"][^>"]*\.\.[/\\]')

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def strip_comments(line, in_block):
    """The line without comments and string literals' contents; the second
    value says whether a /* */ comment runs on past it."""
    out = []
    i = 0
    while i < len(line):
        if in_block:
            end = line.find("*/", i)
            if end < 0:
                return "".join(out), True
            i = end + 2
            in_block = False
        elif line.startswith("//", i):
            break
        elif line.startswith("/*", i):
            in_block = True
            i += 2
        elif line[i] == '"' and not line.lstrip().startswith("#"):
            end = i + 1
            while end < len(line) and line[end] != '"':
                end += 2 if line[end] == "\\" else 1
            out.append('""')
            i = end + 1
        else:
            out.append(line[i])
            i += 1
    return "".join(out), in_block


def breaches(path, folder, text):
    found = []
    in_block = False
    for number, raw in enumerate(text.splitlines(), 1):
        line, in_block = strip_comments(raw, in_block)
        if PARENT_INCLUDE.search(line):
            found.append((number, 'an include climbs out with ".."'))
        if folder is None:
            continue
        if CURSES_HEADERS.search(line) and folder not in CURSES_FOLDERS:
            found.append((number, "curses outside terminal/"))
        if folder not in HOST_FOLDERS and (HOST_HEADERS.search(line) or
                                           HOST_CALLS.search(line)):
            found.append((number, "file system or process outside "
                                  "diskette/, printer/, terminal/, app/"))
    return found


def check(root):
    problems = []
    for top in ("src", "tests", "bench", "fuzz"):
        for directory, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root)
                parts = relative.split(os.sep)
                # The layer rules bind the program; tests, benchmarks and
                # fuzz targets may use files to set up what they check.
                folder = parts[1] if parts[0] == "src" else None
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, rule in breaches(path, folder, f.read()):
                        problems.append("%s:%d: %s" % (relative, number, rule))
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    problems = check(sys.argv[1])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
