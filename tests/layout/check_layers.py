#!/usr/bin/env python3
"""What the build's include roots cannot refuse, checked over the sources.

The build already fails an include of a layer that a folder does not link.
It cannot see a system header or a system call, nor an include that climbs
out of its folder with "../" or names a path from the root. These rules
cover those:

  - only terminal/ includes the curses headers;
  - only diskette/, printer/, terminal/ and app/ touch the file system or
    start processes (the headers and calls that do, listed below), and no
    other folder reaches such a header through a header of the program:
    the headers of diskette/ and printer/, which folders below app/ link,
    keep them in their sources;
  - only those four read the clock, and base/local_time, which every one
    of them shares;
  - no include names a path with ".." or a path from the root.

A pattern over the sources can be dodged (a pointer to a function, a name
brought in with "using"); check_symbols.py looks at what the libraries
call and closes that.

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
# and fopen, <cstdlib>'s system).
CALL_HEADERS = (r"filesystem|fstream|fcntl\.h|unistd\.h|sys/stat\.h|"
                r"sys/file\.h|sys/wait\.h|spawn\.h|dirent\.h|sys/mman\.h|"
                r"sys/mount\.h|sys/statvfs\.h")
HOST_HEADERS = re.compile(
    r"#\s*include\s*<(%s|sys/types\.h)>" % CALL_HEADERS)
HOST_CALLS = re.compile(
    r"(std::filesystem\b|\bstd::[io]?fstream\b|"
    r"\bstd::(?:rename|fopen|system)\s*\(|"
    r"(?<![\w.>:])::(?:open|openat|creat|rename|renameat|remove|unlink|"
    r"unlinkat|mkdir|mkdirat|rmdir|fsync|fdatasync|flock|fopen|popen|fork|"
    r"vfork|execv|execve|execvp|posix_spawn|posix_spawnp|opendir|system)"
    r"\s*\()")
# The same calls by their bare name, as the C library declares them
# globally: only a name of its own, not a member's (journal.open) nor
# another namespace's (books::open).
BARE_HOST_CALLS = re.compile(
    r"(?<![\w.>:~])(?:open|fopen|popen|unlink|system)\s*\(")
HOST_FOLDERS = {"diskette", "printer", "terminal", "app"}
# The device layers that folders without the file system link (books/
# links diskette/, ui/ printer/): their headers may name the types of the
# host's calls (off_t in HostCalls), never the headers of the calls, which
# would reach every folder above them.
SHARED_HOST_FOLDERS = {"diskette", "printer"}
HOST_CALL_HEADERS = re.compile(r"#\s*include\s*<(%s)>" % CALL_HEADERS)

# What reads the machine's clock. The screens take the time from the
# console and the rest is handed a clock, so tests fix the time.
CLOCK_NAMES = re.compile(
    r"\b(?:system|steady|high_resolution|file|utc|tai|gps)_clock\b")
CLOCK_CALLS = re.compile(
    r"(?:(?<![\w.>:])(?:std::|::)|(?<![\w.>:~]))"
    r"(?:time|clock_gettime|gettimeofday|timespec_get)\s*\(")
CLOCK_FOLDERS = HOST_FOLDERS
# The one reading of the clock below the device layers, which they share.
CLOCK_FILES = {"src/base/local_time.h", "src/base/local_time.cpp"}

# After these words a name and "(" is still a call, not a declaration.
CALL_KEYWORDS = {"return", "co_return", "co_await", "co_yield", "throw",
                 "else", "do", "case", "not", "and", "or"}

PARENT_INCLUDE = re.compile(r'#\s*include\s*[<"][^>"]*\.\.[/\\]')
ABSOLUTE_INCLUDE = re.compile(r'#\s*include\s*[<"]/')
QUOTED_INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')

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


def code_lines(text):
    """Each line's number and its text without comments and strings."""
    in_block = False
    for number, raw in enumerate(text.splitlines(), 1):
        line, in_block = strip_comments(raw, in_block)
        yield number, line


def calls(pattern, line):
    """Whether `pattern` finds a call in `line`, not a declaration of a
    function or variable of that name ("void open(int);", "Time time(3);"),
    which a word other than a keyword stands before."""
    for match in pattern.finditer(line):
        before = re.search(r"(\w+)\s*$", line[:match.start()])
        if before is None or before.group(1) in CALL_KEYWORDS:
            return True
    return False


def breaches(path, folder, text):
    """The breaches of one file: `path` relative to the source tree,
    `folder` the layer it belongs to (None outside src/)."""
    found = []
    for number, line in code_lines(text):
        if PARENT_INCLUDE.search(line):
            found.append((number, 'an include climbs out with ".."'))
        if ABSOLUTE_INCLUDE.search(line):
            found.append((number, "an include names a path from the root"))
        if folder is None:
            continue
        if CURSES_HEADERS.search(line) and folder not in CURSES_FOLDERS:
            found.append((number, "curses outside terminal/"))
        if folder not in HOST_FOLDERS and (HOST_HEADERS.search(line) or
                                           HOST_CALLS.search(line) or
                                           calls(BARE_HOST_CALLS, line)):
            found.append((number, "file system or process outside "
                                  "diskette/, printer/, terminal/, app/"))
        if (folder in SHARED_HOST_FOLDERS and path.endswith(".h") and
                HOST_CALL_HEADERS.search(line)):
            found.append((number, "a header of %s/ hands the file system to "
                                  "the folders above it" % folder))
        if (folder not in CLOCK_FOLDERS and path not in CLOCK_FILES and
                (CLOCK_NAMES.search(line) or calls(CLOCK_CALLS, line))):
            found.append((number, "the clock outside diskette/, printer/, "
                                  "terminal/, app/ and base/local_time"))
    return found


# Which folders may include which system headers, for what a header of
# the program hands on to whoever includes it.
HEADER_RULES = [
    (CURSES_HEADERS, CURSES_FOLDERS, "curses outside terminal/"),
    (HOST_HEADERS, HOST_FOLDERS,
     "file system or process outside diskette/, printer/, terminal/, app/"),
]


def folder_of(path):
    parts = path.split("/")
    return parts[1] if parts[0] == "src" and len(parts) > 2 else None


def reach_breaches(sources):
    """What a folder reaches through the headers of the program: books/
    including a diskette/ header that includes <fcntl.h> has <fcntl.h> as
    surely as if it had included it. `sources` maps each file under src/
    (relative, with "/") to its text; each breach is (path, line, rule),
    reported at the include that leads to the header."""
    includes = {}
    for path, text in sources.items():
        includes[path] = [(number, "src/" + match.group(1))
                          for number, line in code_lines(text)
                          for match in [QUOTED_INCLUDE.search(line)]
                          if match and "src/" + match.group(1) in sources]

    def reached(start):
        seen, todo = set(), [start]
        while todo:
            header = todo.pop()
            if header not in seen:
                seen.add(header)
                todo.extend(target for _, target in includes[header])
        return sorted(seen)

    found = []
    for path in sorted(sources):
        folder = folder_of(path)
        for number, target in includes[path]:
            for pattern, allowed, rule in HEADER_RULES:
                if folder in allowed:
                    continue
                # A header that breaks the rule in its own folder is
                # reported there.
                for header in reached(target):
                    if folder_of(header) not in allowed:
                        continue
                    match = next((m for _, line in code_lines(sources[header])
                                  for m in [pattern.search(line)] if m), None)
                    if match:
                        named = match.group(0)[match.group(0).index("<"):]
                        found.append((path, number, "%s: %s through %s" % (
                            rule, named, header[len("src/"):])))
                        break
    return found


def check(root):
    problems = []
    sources = {}
    for top in ("src", "tests", "bench", "fuzz"):
        for directory, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                # The layer rules bind the program; tests, benchmarks and
                # fuzz targets may use files to set up what they check.
                folder = folder_of(relative)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                if top == "src":
                    sources[relative] = text
                for number, rule in breaches(relative, folder, text):
                    problems.append("%s:%d: %s" % (relative, number, rule))
    for path, number, rule in reach_breaches(sources):
        problems.append("%s:%d: %s" % (path, number, rule))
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
