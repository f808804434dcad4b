"""Drives the real kassabuch binary in a private tmux server.

A Kassabuch object owns a temporary home (HOME, XDG dirs, drive A:, the
printer spool file and a settings file) and one tmux server on a socket
of its own, 80 x 25, status line off, TERM=tmux-256color. Use it as a
context manager so the server and the files go away after each test:

    with kb.Kassabuch(binary) as k:
        k.start()
        k.log_in()          # the password screen, then the main menu
        k.print_month("4", month="3", first_page="5")

Screens are read with screen() (plain text, one string per row) and
screen_escapes() (with the SGR sequences), printer bytes with
printer_bytes().
"""

import os
import shlex
import shutil
import subprocess
import tempfile
import time
import uuid

PASSWORD = "12345"
MENU = "Zahl eingeben"
TERM = "tmux-256color"
_hash_cache = {}


class Timeout(AssertionError):
    pass


def password_hash(binary, password=PASSWORD):
    """The Argon2id string for `password`, made by --set-password."""
    key = (binary, password)
    if key in _hash_cache:
        return _hash_cache[key]
    scratch = tempfile.mkdtemp(prefix="kb-hash-")
    try:
        config = os.path.join(scratch, "settings")
        run = subprocess.run(
            [binary, "--config", config, "--set-password"],
            input=(password + "\n").encode(), capture_output=True,
            env=_environment(scratch), timeout=60)
        if run.returncode != 0:
            raise AssertionError("--set-password failed: %r" % run.stderr)
        with open(config, encoding="utf-8") as f:
            for line in f:
                if line.startswith("password_hash"):
                    _hash_cache[key] = line.split("=", 1)[1].strip()
                    return _hash_cache[key]
        raise AssertionError("no password_hash written")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def _environment(root):
    return {
        "HOME": os.path.join(root, "home"),
        "XDG_CONFIG_HOME": os.path.join(root, "config"),
        "XDG_DATA_HOME": os.path.join(root, "data"),
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "LC_ALL": "C.UTF-8",
        "TERM": TERM,
    }


def wait_for_file(path, timeout=20):
    """The text of a file that a shell line writes, once its last line has
    ended, stripped."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with open(path) as f:
                text = f.read()
            if text.endswith("\n"):
                return text.strip()
        except FileNotFoundError:
            pass
        time.sleep(0.05)
    raise Timeout("%s was not written" % path)


class Kassabuch:
    def __init__(self, binary, printer=None, pause_count_us=0,
                 password=PASSWORD, width=80, height=25, extra_settings="",
                 drive=None):
        """`drive`: another program's drive directory to share; by default
        a fresh one of its own."""
        self.binary = os.path.abspath(binary)
        self.root = tempfile.mkdtemp(prefix="kb-e2e-")
        self.env = _environment(self.root)
        os.makedirs(self.env["HOME"])
        self.drive = drive or os.path.join(self.root, "A")
        if drive is None:
            os.makedirs(self.drive)
        self.printer = printer or os.path.join(self.root, "LPT1.prn")
        self.config = os.path.join(self.root, "settings")
        self.width, self.height = width, height
        self.socket = "kb-%d-%s" % (os.getpid(), uuid.uuid4().hex[:8])
        self.started = False
        self.write_settings(
            "drive_a = %s\nprinter = %s\npause_count_us = %d\n"
            "password_hash = %s\n%s" % (
                self.drive, self.printer, pause_count_us,
                password_hash(self.binary, password), extra_settings))

    # -- set-up -----------------------------------------------------------
    def write_settings(self, text):
        with open(self.config, "w", encoding="utf-8") as f:
            f.write(text)

    def command(self, *args):
        """The program's command line as one shell word list."""
        return " ".join(shlex.quote(a) for a in
                        [self.binary, "--config", self.config, *args])

    def tmux(self, *args, check=True):
        run = subprocess.run(
            ["tmux", "-u", "-L", self.socket, "-f", "/dev/null", *args],
            capture_output=True, env=self.env, timeout=30)
        if check and run.returncode != 0:
            raise AssertionError("tmux %s: %s" % (args, run.stderr.decode()))
        return run.stdout.decode("utf-8", "replace")

    def start(self, *args, shell=False, wrapper=()):
        """Starts the program (or, with shell=True, /bin/sh) in the pane,
        behind the `wrapper` command words when given (luit ... --), the
        shell too.
        The pane stays after the program ends, so its last screen and exit
        status can be read."""
        status = os.path.join(self.root, "exit-status")
        if shell:
            program = "exec %s/bin/sh" % "".join(
                shlex.quote(w) + " " for w in wrapper)
        else:
            # The shell notes the exit status: tmux's own pane status can
            # stay empty when the pane's output ends before the process.
            command = " ".join([shlex.quote(w) for w in wrapper] +
                               [self.command(*args)])
            program = "%s; echo $? > %s.tmp; mv %s.tmp %s" % (
                command, status, status, status)
        self.status_file = status
        env = " ".join("%s=%s" % (k, shlex.quote(v))
                       for k, v in self.env.items())
        self.tmux("start-server", ";",
                  "set", "-g", "status", "off", ";",
                  "set", "-g", "default-terminal", TERM, ";",
                  "set", "-g", "remain-on-exit", "on", ";",
                  "set", "-g", "escape-time", "0", ";",
                  "new-session", "-d", "-x", str(self.width),
                  "-y", str(self.height), "env -i %s /bin/sh -c %s" % (
                      env, shlex.quote(program)))
        self.started = True

    def close(self):
        if self.started:
            self.tmux("kill-server", check=False)
            self.started = False
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- keys -------------------------------------------------------------
    def type(self, text, enter=False):
        """Types `text` literally (UTF-8), then Enter when asked."""
        if text:
            self.tmux("send-keys", "-l", text)
        if enter:
            self.tmux("send-keys", "Enter")

    def key(self, *names):
        """tmux key names: Enter, Up, F1, BSpace ..."""
        self.tmux("send-keys", *names)

    def resize(self, width, height):
        self.tmux("resize-window", "-x", str(width), "-y", str(height))

    # -- dialogues ----------------------------------------------------------
    def log_in(self, password=PASSWORD):
        """Gets past the password screen to the main menu."""
        self.wait_for("PAßWORT")
        self.type(password, enter=True)
        self.wait_for(MENU)

    def choose_month(self, choice, month):
        """Menu choice `choice` (a string) to its month question, answered
with `month` and Enter."""
        self.type(choice)
        self.wait_for("Monat (1-12) eingeben", row=12)
        self.type(month, enter=True)

    def answer_print(self, choice, month, first_page, title=None):
        """Menu choice 4 or 5 through its questions, up to the printout;
        `title` is checked on the first screen when given."""
        self.type(choice)
        rows = self.wait_for("Drucker bitte einschalten", row=9)
        if title is not None:
            assert any(title in r for r in rows), rows
        self.type("", enter=True)
        self.wait_for("Monat (1-12) eingeben", row=12)
        self.type(month, enter=True)
        self.wait_for("Nächste Seite", row=11)
        self.type(first_page, enter=True)

    def print_month(self, choice, month, first_page, title=None):
        """answer_print, then back to the menu."""
        self.answer_print(choice, month, first_page, title)
        self.wait_for(MENU)

    # -- screen -----------------------------------------------------------
    def screen(self):
        """The pane as rows of text (trailing blanks kept up to the width)."""
        text = self.tmux("capture-pane", "-p", "-N")
        rows = text.split("\n")[: self.height]
        return [r.ljust(self.width) for r in rows]

    def screen_escapes(self):
        """The pane with its SGR escape sequences (colours, blink)."""
        return self.tmux("capture-pane", "-p", "-e", "-N")

    def row(self, number):
        """Row `number`, counted from 1 as the program does."""
        return self.screen()[number - 1]

    def cursor(self):
        """(row, column), counted from 1."""
        x, y = self.tmux("display", "-p", "#{cursor_x} #{cursor_y}").split()
        return int(y) + 1, int(x) + 1

    def wait_for(self, text, timeout=15, row=None):
        """Waits until `text` is on the screen (on `row` when given)."""
        deadline = time.monotonic() + timeout
        while True:
            rows = self.screen()
            hay = rows[row - 1] if row else "\n".join(rows)
            if text in hay:
                return rows
            if time.monotonic() > deadline:
                raise Timeout("%r not on screen after %ss:\n%s" % (
                    text, timeout, "\n".join(rows)))
            time.sleep(0.05)

    def wait_gone(self, text, timeout=15):
        deadline = time.monotonic() + timeout
        while text in "\n".join(self.screen()):
            if time.monotonic() > deadline:
                raise Timeout("%r still on screen" % text)
            time.sleep(0.05)

    # -- process ----------------------------------------------------------
    def pane_pid(self):
        return int(self.tmux("display", "-p", "#{pane_pid}").strip())

    def children(self, pid):
        path = "/proc/%d/task/%d/children" % (pid, pid)
        try:
            with open(path) as f:
                return [int(p) for p in f.read().split()]
        except (FileNotFoundError, ProcessLookupError):
            return []

    def program_pid(self, timeout=10):
        """The kassabuch process in the pane, once it runs (the shells
        before it exec it or start it)."""
        target = os.path.realpath(self.binary)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            pending = [self.pane_pid()]
            while pending:
                pid = pending.pop()
                try:
                    if os.path.realpath("/proc/%d/exe" % pid) == target:
                        return pid
                except OSError:
                    pass
                pending.extend(self.children(pid))
            time.sleep(0.05)
        raise Timeout("kassabuch is not running in the pane")

    def wait_exit(self, timeout=15):
        """The program's exit status once it has ended (not for shell=True)."""
        deadline = time.monotonic() + timeout
        while not os.path.exists(self.status_file):
            if time.monotonic() > deadline:
                raise Timeout("the program is still running:\n" +
                              "\n".join(self.screen()))
            time.sleep(0.05)
        with open(self.status_file) as f:
            return int(f.read().strip())

    # -- files ------------------------------------------------------------
    def printer_bytes(self):
        try:
            with open(self.printer, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def run_command(self, *args, password=PASSWORD, timeout=120):
        """The program run once outside tmux with `args`, the password as
        the first line of its standard input; the finished process."""
        return subprocess.run(
            [self.binary, "--config", self.config, *args],
            input=(password + "\n").encode(), capture_output=True,
            env=self.env, timeout=timeout)

    def drive_state(self):
        """The drive's files with their times of change, to tell that a
        command left the drive as it was."""
        return sorted(
            (name, os.stat(os.path.join(self.drive, name)).st_mtime_ns)
            for name in os.listdir(self.drive))
