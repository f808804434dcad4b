#!/usr/bin/env python3
"""What the layers' libraries call, checked where no spelling in the
sources can hide it.

check_layers.py reads the sources, and a pointer to a function or a name
brought in with "using" gets past any pattern. The object files cannot
hide what they call: each call of the C library is an undefined symbol of
the object that makes it. Outside diskette/, printer/, terminal/ and app/
no object may call the C library's functions of files, processes or the
clock, nor the C++ runtime's file system, file streams or clocks. The one
exception is base/local_time, which every device layer shares: its object
alone, not the rest of base/, reads the clock (and does nothing else of
the kind).

Usage: check_symbols.py [--nm NM] LAYER=ARCHIVE ... Prints each breach as
ARCHIVE(OBJECT): SYMBOL: RULE and exits 1 when there is one.
"""

import os
import re
import subprocess
import sys

FILE_CALLS = """
    open creat openat fopen freopen fdopen tmpfile mkstemp mkstemps mkostemp
    mkdtemp tmpnam tempnam opendir fdopendir readdir scandir read write pread
    pwrite readv writev lseek close dup dup2 dup3 fcntl ioctl unlink unlinkat
    remove rename renameat renameat2 mkdir mkdirat rmdir link linkat symlink
    symlinkat readlink readlinkat chmod fchmod fchmodat chown fchown lchown
    fchownat truncate ftruncate stat lstat fstat fstatat statx statfs fstatfs
    statvfs fstatvfs xstat lxstat fxstat fxstatat access faccessat euidaccess
    chdir fchdir getcwd realpath mknod mknodat mkfifo utime utimes utimensat
    futimens flock lockf fsync fdatasync sync syncfs
""".split()
PROCESS_CALLS = """
    system popen pclose fork vfork _Fork clone clone3 execl execle execlp execv
    execve execvp execvpe execveat fexecve posix_spawn posix_spawnp wait
    waitpid waitid wait3 wait4 kill pipe pipe2 daemon
""".split()
# Reading the clock, and waiting on it: pauses come through the console.
CLOCK_CALLS = """
    time clock_gettime gettimeofday ftime timespec_get clock sleep usleep
    nanosleep clock_nanosleep
""".split()

KINDS = dict([(name, "file") for name in FILE_CALLS] +
             [(name, "process") for name in PROCESS_CALLS] +
             [(name, "clock") for name in CLOCK_CALLS])

# The C++ runtime's, by their demangled names.
RUNTIME = [
    (re.compile(r"std::filesystem::"), "file"),
    (re.compile(r"std::(?:__cxx11::)?(?:basic_[io]?fstream|basic_filebuf|"
                r"__basic_file)<"), "file"),
    (re.compile(r"std::chrono::(?:_V2::)?"
                r"(?:system|steady|high_resolution)_clock::now\("), "clock"),
    (re.compile(r"std::chrono::(?:tzdb|get_tzdb|reload_tzdb|locate_zone|"
                r"current_zone)"), "clock"),
    (re.compile(r"std::this_thread::__sleep_for\("), "clock"),
]

DEVICE_LAYERS = {"diskette", "printer", "terminal", "app"}
# (layer, object) -> the kinds that object may call.
OBJECT_EXCEPTIONS = {("base", "local_time"): {"clock"}}

UNDEFINED = re.compile(r"^(?P<archive>.*?):(?P<member>[^:]+):\s+[Uvw] "
                       r"(?P<symbol>.+)$")


def c_library_name(symbol):
    """The C library's function that `symbol` stands for: the fortified
    ("__open_2", "__read_chk"), large-file ("open64") and 64-bit time
    ("__clock_gettime64") variants under their plain names."""
    name = re.sub(r"^__(\w+?)(?:_2|_chk)$", r"\1", symbol)
    for candidate in (name, name[2:] if name.startswith("__") else None):
        if candidate is None:
            continue
        if candidate in KINDS:
            return candidate
        if candidate.endswith("64") and candidate[:-2] in KINDS:
            return candidate[:-2]
    return None


def kind_of(symbol):
    """"file", "process" or "clock" for a symbol (demangled) that reaches
    the host, else None."""
    name = c_library_name(symbol)
    if name is not None:
        return KINDS[name]
    for pattern, kind in RUNTIME:
        if pattern.match(symbol):
            return kind
    return None


def breaches(layer, nm_output):
    """The breaches in one layer's `nm -A -u -C` output, each as
    (archive, object, symbol, kind)."""
    if layer in DEVICE_LAYERS:
        return []
    found = []
    for line in nm_output.splitlines():
        match = UNDEFINED.match(line)
        if not match:
            continue
        symbol = match.group("symbol").strip()
        kind = kind_of(symbol)
        if kind is None:
            continue
        member = match.group("member")
        stem = member.split(".")[0]
        if kind in OBJECT_EXCEPTIONS.get((layer, stem), set()):
            continue
        found.append((os.path.basename(match.group("archive")), member,
                      symbol, kind))
    return found


def main(argv):
    nm = "nm"
    if len(argv) > 2 and argv[1] == "--nm":
        nm, argv = argv[2], argv[:1] + argv[3:]
    pairs = [arg.split("=", 1) for arg in argv[1:]]
    if not pairs or any(len(pair) != 2 for pair in pairs):
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    problems = []
    for layer, archive in pairs:
        output = subprocess.run([nm, "-A", "-u", "-C", archive], check=True,
                                capture_output=True, text=True).stdout
        for name, member, symbol, kind in breaches(layer, output):
            problems.append("%s(%s): %s: a %s call outside diskette/, "
                            "printer/, terminal/, app/" %
                            (name, member, symbol, kind))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
