#!/usr/bin/env python3
"""The time from the key that confirms a booking to the screen that shows
it stored, measured on the real program in a pseudo-terminal.

The program runs at 80 x 25 with TERM=xterm-256color on a fresh drive
directory of its own, with a settings file of its own (pause_count_us = 0,
the printer a file). The bench logs in, opens journal entry for a month
and books N bookings: it types a booking's fields and the "J" of the
confirmation, waits until the screen has echoed them and is quiet, then
writes Enter and reads the terminal output until the screen after storing
is there and the output is quiet again. The time is from the write of
Enter to the arrival of the last byte of that screen: the two writes and
flushes of the booking (and whatever else storing does) and one screen
update.

The screen after storing is recognised by its bytes: the totals on row 9
are written again (the balance changes with every booking), and the last
cursor move goes to the date field, row 15 column 20, which nothing else
in the confirmation ends at.

Usage:
  bench/booking_pty.py [options] BINARY
      N bookings in one run; median, p90 and maximum in ms.
  bench/booking_pty.py [options] --compare OLD_BINARY NEW_BINARY
      both programs at once, each on its drive, the bookings alternating
      between them one by one (who goes first alternates each round), so
      that both see the same load on the machine; prints each side's
      figures and the ratio new/old of the medians.
Options:
  --bookings N    bookings per run and side (default 200)
  --rounds R      runs per side, each a fresh program on a fresh drive
                  (default 1, with --compare 3)
  --month M       the month booked, 1 to 12 (default 3)
  --dir DIR       where the drives go (default $TMPDIR, else /var/tmp);
                  it should be a disk file system, so that a flush costs
                  what it costs: the file system is printed
  --password P    the password; with --set-password it is set on each
                  drive's settings first (default the delivered 12345)
  --set-password
  --keep          leave the drives and settings in place and name them
"""

import argparse
import fcntl
import os
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROWS, COLUMNS = 25, 80
TERM = "xterm-256color"
# A field's echo or a dialogue's screen has ended once this long passes
# without output.
QUIET_S = 0.02
TIMEOUT_S = 20

PASSWORD_PROMPT = "Paßwort ein".encode()
MENU = b"Zahl eingeben"
MONTH_PROMPT = b"Monat (1-12) eingeben"
CONFIRM_LABEL = b"Alles richtig (J/N)"
# Attribute changes curses may send after its last cursor move.
TRAILING_ATTRIBUTES = rb"(?:\x1b\(B|\x1b\[[0-9;]*m)*\Z"
AT_DATE_FIELD = re.compile(rb"\x1b\[15;20H" + TRAILING_ATTRIBUTES)
TOTALS_ROW = b"\x1b[9;"
CONFIRM_ECHO = re.compile(rb"J" + TRAILING_ATTRIBUTES)
RECORD = 128


class Stuck(RuntimeError):
    pass


def file_system(path):
    """The type of the file system `path` is on, as findmnt or stat says."""
    for command in (["findmnt", "-n", "-o", "FSTYPE", "-T", path],
                    ["stat", "-f", "-c", "%T", path]):
        try:
            run = subprocess.run(command, capture_output=True, text=True)
        except FileNotFoundError:
            continue
        if run.returncode == 0 and run.stdout.strip():
            return run.stdout.strip()
    return "unknown"


class Session:
    """One program in a pseudo-terminal on a drive directory of its own."""

    def __init__(self, binary, parent, label, options):
        self.binary = os.path.abspath(binary)
        self.label = label
        self.month = options.month
        self.password = options.password
        self.root = tempfile.mkdtemp(prefix="booking-%s-" % label, dir=parent)
        self.drive = os.path.join(self.root, "A")
        os.mkdir(self.drive)
        os.mkdir(os.path.join(self.root, "home"))
        self.config = os.path.join(self.root, "settings")
        with open(self.config, "w", encoding="utf-8") as f:
            f.write("drive_a = %s\nprinter = %s\npause_count_us = 0\n" % (
                self.drive, os.path.join(self.root, "LPT1.prn")))
        self.env = {
            "HOME": os.path.join(self.root, "home"),
            "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
            "XDG_DATA_HOME": os.path.join(self.root, "data"),
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LC_ALL": "C.UTF-8",
            "TERM": TERM,
        }
        if options.set_password:
            subprocess.run([self.binary, "--config", self.config,
                            "--set-password"],
                           input=(self.password + "\n").encode(),
                           env=self.env, capture_output=True, check=True)
        self.process = None
        self.output = b""
        self.booked = 0

    def start(self):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ,
                    struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        self.process = subprocess.Popen(
            [self.binary, "--config", self.config], stdin=slave,
            stdout=slave, stderr=slave, env=self.env, start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.master = master

    def stop(self):
        if self.process is None:
            return
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        os.close(self.master)
        self.process = None

    def write(self, text):
        os.write(self.master, text.encode("utf-8"))

    def read_some(self, timeout):
        """Reads what arrives within `timeout` seconds; the time of the
        arrival, or None when nothing came."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return None
        try:
            data = os.read(self.master, 65536)
        except OSError:  # the program has ended: the pty is gone
            data = b""
        now = time.perf_counter_ns()
        if not data:
            raise Stuck("%s: the program ended (status %s)" % (
                self.label, self.process.poll()))
        self.output += data
        return now

    def wait_until(self, done, what):
        """Reads until `done(output)` and then QUIET_S without output;
        the arrival time of the last byte."""
        deadline = time.monotonic() + TIMEOUT_S
        last = None
        while True:
            if done(self.output):
                arrived = self.read_some(QUIET_S)
                if arrived is None:
                    return last
                last = arrived
                continue
            arrived = self.read_some(max(deadline - time.monotonic(), 0))
            if arrived is None:
                raise Stuck("%s: no %s within %d s; the output ends in %r"
                            % (self.label, what, TIMEOUT_S,
                               self.output[-400:]))
            last = arrived

    def expect(self, text):
        self.output = b""
        self.wait_until(lambda out: text in out, repr(text))

    def open_journal_entry(self):
        self.start()
        self.expect(PASSWORD_PROMPT)
        self.write(self.password + "\r")
        self.expect(MENU)
        self.write("2")
        self.expect(MONTH_PROMPT)
        self.write("%d\r" % self.month)
        self.output = b""
        self.wait_until(lambda out: CONFIRM_LABEL in out and
                        AT_DATE_FIELD.search(out), "journal entry screen")

    def book(self):
        """Books the next booking; the time from Enter to the screen after
        storing, in ns."""
        i = self.booked
        kind = "A" if i % 3 == 2 else "E"
        fields = ["%d" % (1 + i % 28), "B%d" % (i % 10000),
                  "%d,%02d" % (1 + i % 997, i % 100), "0123"[i % 4], "",
                  kind, "Buchung %d" % i, "GW"[i % 2]]
        if kind == "A":
            fields.append("1")
        self.output = b""
        self.write("".join(f + "\r" for f in fields) + "J")
        self.wait_until(lambda out: CONFIRM_ECHO.search(out),
                        "echo of the booking's fields")
        self.output = b""
        start = time.perf_counter_ns()
        self.write("\r")
        end = self.wait_until(lambda out: TOTALS_ROW in out and
                              AT_DATE_FIELD.search(out),
                              "screen after storing")
        self.booked += 1
        return end - start

    def check_stored(self):
        """The month file holds the header and every booking made."""
        names = ["JÄNNER", "FEBRUAR", "MÄRZ", "APRIL", "MAI", "JUNI", "JULI",
                 "AUGUST", "SEPTEMBER", "OKTOBER", "NOVEMBER", "DEZEMBER"]
        path = os.path.join(self.drive, names[self.month - 1])
        size = os.path.getsize(path)
        if size != (self.booked + 1) * RECORD:
            raise Stuck("%s: %s holds %d bytes after %d bookings" % (
                self.label, path, size, self.booked))


def figures(times_ns):
    ms = sorted(t / 1e6 for t in times_ns)
    p90 = (statistics.quantiles(ms, n=10, method="inclusive")[8]
           if len(ms) > 1 else ms[0])
    return statistics.median(ms), p90, ms[-1]


def shown(label, times_ns):
    median, p90, most = figures(times_ns)
    return "%-4s median %7.3f ms   p90 %7.3f ms   max %7.3f ms   (%d)" % (
        label, median, p90, most, len(times_ns))


def run_rounds(binaries, labels, options, parent):
    """Per label the times of all rounds, and per round the pairs."""
    times = {label: [] for label in labels}
    pairs = []
    for round_ in range(options.rounds):
        sessions = [Session(b, parent, l, options)
                    for b, l in zip(binaries, labels)]
        try:
            for s in sessions:
                s.open_journal_entry()
            order = sessions if round_ % 2 == 0 else sessions[::-1]
            for _ in range(options.bookings):
                got = {s.label: s.book() for s in order}
                for label, t in got.items():
                    times[label].append(t)
                if len(labels) == 2:
                    pairs.append(got[labels[1]] / got[labels[0]])
            for s in sessions:
                s.check_stored()
        finally:
            for s in sessions:
                s.stop()
                if not options.keep:
                    shutil.rmtree(s.root, ignore_errors=True)
        print("round %d of %d done" % (round_ + 1, options.rounds),
              file=sys.stderr, flush=True)
    return times, pairs


def main():
    parser = argparse.ArgumentParser(
        usage=__doc__[__doc__.index("Usage:") + 7:].rstrip(),
        add_help=True)
    parser.add_argument("binary", nargs="?")
    parser.add_argument("--compare", nargs=2, metavar=("OLD", "NEW"))
    parser.add_argument("--bookings", type=int, default=200)
    parser.add_argument("--rounds", type=int)
    parser.add_argument("--month", type=int, default=3)
    parser.add_argument("--dir")
    parser.add_argument("--password", default="12345")
    parser.add_argument("--set-password", action="store_true")
    parser.add_argument("--keep", action="store_true")
    options = parser.parse_args()
    if bool(options.binary) == bool(options.compare):
        parser.error("give either BINARY or --compare OLD NEW")
    if not 1 <= options.month <= 12 or options.bookings < 1:
        parser.error("--month is 1 to 12, --bookings at least 1")
    if options.rounds is None:
        options.rounds = 3 if options.compare else 1
    base = options.dir or os.environ.get("TMPDIR") or "/var/tmp"
    parent = tempfile.mkdtemp(prefix="kassabuch-booking-",
                              dir=os.path.abspath(base))
    kind = file_system(parent)
    print("drives in %s (%s)%s" % (
        parent, kind, ": a RAM file system, the flushes cost nothing"
        if kind in ("tmpfs", "ramfs") else ""), flush=True)
    binaries = options.compare or [options.binary]
    labels = ["old", "new"] if options.compare else ["run"]
    try:
        times, pairs = run_rounds(binaries, labels, options, parent)
    except Stuck as error:
        print("booking_pty.py: %s" % error, file=sys.stderr)
        return 1
    finally:
        if options.keep:
            print("kept %s" % parent, file=sys.stderr)
        else:
            shutil.rmtree(parent, ignore_errors=True)
    print("confirming Enter -> screen after storing, %d bookings x %d "
          "rounds:" % (options.bookings, options.rounds))
    for label, binary in zip(labels, binaries):
        print(shown(label, times[label]), " ", binary)
    if options.compare:
        old, new = (figures(times[label])[0] for label in labels)
        print("new/old: ratio of the medians %.2fx; median of the "
              "bookings' pairs %.2fx" % (new / old, statistics.median(pairs)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
