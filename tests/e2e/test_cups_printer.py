"""Printing through a real CUPS scheduler of the test's own.

The test starts `cupsd -f` with its configuration, socket, spool, logs and
ServerBin under a temporary directory. Its queues end in a tiny backend of
the test's (kbfile:PATH writes each job to PATH-JOBID), since a raw queue
to a file: device writes nothing. Through CUPS_SERVER the real lp reaches
it:

- `|lp -d kb-raw -o raw` delivers exactly the bytes that the spool-file
  printer writes for the same `kassabuch print journal` job;
- `pdf|lp -d kb-pdf` delivers a PDF (through a PDF printer driver of
  cups-filters where that is installed, else a second raw queue) whose
  text shows the journal's sheets and figures on A4 pages;
- menu choice 4 prints through `pdf|lp -d kb-pdf` with the screen kept
  clean, and the end of work's closing line sends no job;
- `|lp -d` a queue that does not exist fails the job, and the command
  says why after its own message.

What the scheduler logged for each job is printed. The scheduler is stopped
by its PID. Exit status 77 (skipped) only when the scheduler cannot start
on this machine.
"""

import grp
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import kb
import month_file

SKIPPED = 77
CUPSD = shutil.which("cupsd") or "/usr/sbin/cupsd"
PDF_DRIVER = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"
# Two sheets: 52 bookings on the first, the rest on the second.
BOOKINGS = 60

BACKEND = """#!/bin/sh
# kbfile:PATH - writes each job whole to PATH-JOBID.
if [ $# -eq 0 ]; then
  echo 'direct kbfile "Unknown" "kassabuch test file backend"'
  exit 0
fi
target="${DEVICE_URI#kbfile:}-$1"
if [ $# -ge 6 ]; then cat "$6"; else cat; fi > "$target.part" &&
  mv "$target.part" "$target"
"""


class CannotStart(Exception):
    pass


class Scheduler:
    """A private cupsd: everything it reads and writes lies under `root`."""

    def __init__(self, root):
        self.root = root
        self.socket = os.path.join(root, "cups.sock")
        self.out = os.path.join(root, "out")
        self.log = os.path.join(root, "log")
        # lpadmin lives in /usr/sbin, which a user's PATH may lack.
        self.env = dict(os.environ, CUPS_SERVER=self.socket,
                        PATH=os.environ.get("PATH", "/usr/bin:/bin")
                        + ":/usr/sbin:/sbin")
        # The filters run as the scheduler's user lp and must reach the
        # spool folder below.
        os.chmod(root, 0o755)
        for name in ("conf", "spool", "spool/tmp", "log", "cache", "state",
                     "bin", "bin/backend", "out"):
            os.makedirs(os.path.join(root, name), exist_ok=True)
        os.chmod(self.out, 0o777)
        # The system's filters and helpers, but only the test's backend.
        for name in ("filter", "daemon", "cgi-bin", "notifier", "monitor"):
            system = os.path.join("/usr/lib/cups", name)
            if os.path.isdir(system):
                os.symlink(system, os.path.join(root, "bin", name))
        backend = os.path.join(root, "bin", "backend", "kbfile")
        with open(backend, "w") as f:
            f.write(BACKEND)
        # 0700: the scheduler runs it as the user it runs as itself.
        os.chmod(backend, 0o700)
        self.write_config()
        self.process = None

    def write_config(self):
        conf = os.path.join(self.root, "conf")
        group = grp.getgrgid(os.getgid()).gr_name
        with open(os.path.join(conf, "cupsd.conf"), "w") as f:
            f.write("Listen %s\n"
                    "LogLevel info\n"
                    "WebInterface No\n"
                    "Browsing No\n"
                    "DefaultShared No\n"
                    "<Location />\n  Order allow,deny\n  Allow all\n"
                    "</Location>\n" % self.socket)
        paths = {
            "ServerRoot": conf,
            "ServerBin": os.path.join(self.root, "bin"),
            "RequestRoot": os.path.join(self.root, "spool"),
            "TempDir": os.path.join(self.root, "spool", "tmp"),
            "CacheDir": os.path.join(self.root, "cache"),
            "StateDir": os.path.join(self.root, "state"),
            "AccessLog": os.path.join(self.log, "access_log"),
            "ErrorLog": os.path.join(self.log, "error_log"),
            "PageLog": os.path.join(self.log, "page_log"),
            "Printcap": os.path.join(self.root, "printcap"),
        }
        with open(os.path.join(conf, "cups-files.conf"), "w") as f:
            for key, value in paths.items():
                f.write("%s %s\n" % (key, value))
            f.write("DataDir /usr/share/cups\n"
                    "FileDevice Yes\n"
                    "SystemGroup %s\n" % group)

    def start(self):
        if not os.path.exists(CUPSD):
            raise CannotStart("cupsd is not installed "
                              "(scripts/setup test installs cups)")
        conf = os.path.join(self.root, "conf")
        self.process = subprocess.Popen(
            [CUPSD, "-f", "-c", os.path.join(conf, "cupsd.conf"),
             "-s", os.path.join(conf, "cups-files.conf")],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.time() + 20
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise CannotStart("cupsd ended at once: %s %s" % (
                    self.process.stderr.read().decode(errors="replace"),
                    self.error_log()[-2000:]))
            if os.path.exists(self.socket) and self.lp(
                    "lpstat", "-r", check=False).returncode == 0:
                return
            time.sleep(0.1)
        raise CannotStart("cupsd did not answer on its socket: "
                          + self.error_log()[-2000:])

    def stop(self):
        if self.process is None:
            return
        os.kill(self.process.pid, signal.SIGTERM)
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.kill(self.process.pid, signal.SIGKILL)
            self.process.wait(timeout=20)
        self.process = None

    def lp(self, *command, check=True):
        result = subprocess.run(command, env=self.env, capture_output=True,
                                timeout=60)
        if check and result.returncode != 0:
            raise AssertionError("%s failed: %r" % (command[0], result))
        return result

    def add_queue(self, name, *driver):
        self.lp("lpadmin", "-p", name, "-E",
                "-v", "kbfile:" + os.path.join(self.out, name), *driver)

    def delivered(self, name, timeout=60):
        """The job id and bytes of the one job on queue `name`, once it is
        done; its file is taken away for the next."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            done = [f for f in os.listdir(self.out)
                    if f.startswith(name + "-") and not f.endswith(".part")]
            pending = self.lp("lpstat", "-o", name, check=False).stdout
            if done and not pending.strip():
                assert len(done) == 1, done
                path = os.path.join(self.out, done[0])
                with open(path, "rb") as f:
                    data = f.read()
                os.remove(path)
                return done[0].rsplit("-", 1)[1], data
            time.sleep(0.2)
        raise AssertionError("no job arrived on %s; the log:\n%s" % (
            name, self.error_log()))

    def error_log(self):
        try:
            with open(os.path.join(self.log, "error_log"),
                      errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def job_log(self, job):
        mark = "[Job %s]" % job
        return [line for line in self.error_log().splitlines()
                if mark in line]


def print_journal(k, printer, env):
    k.write_settings(
        "drive_a = %s\nprinter = %s\npause_count_us = 0\n"
        "password_hash = %s\n" % (k.drive, printer,
                                  kb.password_hash(k.binary)))
    return subprocess.run(
        [k.binary, "--config", k.config, "print", "journal", "--month", "3",
         "--first-page", "5"],
        input=(kb.PASSWORD + "\n").encode(), capture_output=True, env=env,
        timeout=120)


def run_tool(*command):
    return subprocess.run(command, check=True, capture_output=True,
                          timeout=60).stdout.decode("utf-8")


def pdf_info(path):
    info = {}
    for line in run_tool("pdfinfo", path).splitlines():
        key, _, value = line.partition(":")
        info[key] = value.strip()
    return info


def show_log(scheduler, queue, job):
    print("CUPS logged for job %s on %s:" % (job, queue))
    for line in scheduler.job_log(job):
        print("  " + line)


def with_scheduler(checks):
    """Runs checks(scheduler) against a scheduler of the test's own, which
is stopped and removed afterwards. SKIPPED when it cannot start here."""
    root = tempfile.mkdtemp(prefix="kb-cups-")
    scheduler = Scheduler(root)
    try:
        try:
            scheduler.start()
        except CannotStart as reason:
            print("SKIPPED: the CUPS scheduler cannot start here: %s" % reason)
            return SKIPPED
        checks(scheduler)
    finally:
        scheduler.stop()
        shutil.rmtree(root, ignore_errors=True)
    return 0


def main(binary):
    return with_scheduler(lambda scheduler: journal_jobs(scheduler, binary))


def journal_jobs(scheduler, binary):
    with kb.Kassabuch(binary) as k:
        month_file.write_month(k.drive, "MÄRZ", [
            month_file.booking("%02d.03." % (1 + n % 28), str(100 + n),
                               "Büromaterial" if n % 2 else "Tageslosung",
                               "A" if n % 2 else "E", 10 + n, "2",
                               (10 + n) / 6, allocation=" 1")
            for n in range(BOOKINGS)])
        env = dict(k.env, CUPS_SERVER=scheduler.socket)
        raw_queue(scheduler, k, env)
        pdf_queue(scheduler, k, env)
        missing_queue(k, env)
    with kb.Kassabuch(binary, printer="pdf|lp -d kb-pdf") as k:
        month_file.write_month(k.drive, "MÄRZ", [month_file.booking(
            "01.03.", "1", "Tageslosung", "E", 1200, "2", 200)])
        k.env["CUPS_SERVER"] = scheduler.socket
        dialogue(scheduler, k)
    print(open(os.path.join(scheduler.log, "page_log")).read()
          if os.path.exists(os.path.join(scheduler.log, "page_log"))
          else "(no page_log)")


def raw_queue(scheduler, k, env):
    spool = k.path("spool.prn")
    result = print_journal(k, spool, env)
    assert result.returncode == 0, result.stderr
    with open(spool, "rb") as f:
        expected = f.read()
    assert expected.startswith(b"\x0f") and len(expected) > 5000, expected

    scheduler.add_queue("kb-raw")
    result = print_journal(k, "|lp -d kb-raw -o raw", env)
    assert result.returncode == 0, result.stderr
    job, delivered = scheduler.delivered("kb-raw")
    show_log(scheduler, "kb-raw", job)
    assert delivered == expected, (len(delivered), len(expected))


def pdf_queue(scheduler, k, env):
    if os.path.exists(PDF_DRIVER):
        # An office queue here prints on A4.
        scheduler.add_queue("kb-pdf", "-P", PDF_DRIVER, "-o", "PageSize=A4")
    else:
        print("no PDF driver of cups-filters; the PDF goes to a raw queue")
        scheduler.add_queue("kb-pdf")
    result = print_journal(k, "pdf|lp -d kb-pdf", env)
    assert result.returncode == 0, result.stderr
    job, delivered = scheduler.delivered("kb-pdf")
    show_log(scheduler, "kb-pdf", job)
    # The PDF driver may put a printer-language header in front.
    start = delivered.find(b"%PDF-")
    assert 0 <= start < 1024, delivered[:200]
    pdf = k.path("delivered.pdf")
    with open(pdf, "wb") as f:
        f.write(delivered[start:])

    info = pdf_info(pdf)
    print("the PDF that reached kb-pdf: %s" % info)
    assert "(A4)" in info["Page size"], info
    assert info["Title"] == "Kassajournal MÄRZ", info
    assert info["Creator"].startswith("kassabuch "), info
    assert info["Pages"] == "2", info
    text = run_tool("pdftotext", "-layout", pdf, "-")
    sheets = text.split("\f")
    assert "K a s s a j o u r n a l" in sheets[0], text
    assert "MÄRZ" in sheets[0], sheets[0]
    assert re.search(r"Seite +5\n", sheets[0]), sheets[0]
    assert re.search(r"Seite +6\n", sheets[1]), sheets[1]
    assert "Tageslosung" in sheets[0] and "Büromaterial" in sheets[1], text
    assert "ÜBERTRAG" in sheets[0] and "SALDO" in sheets[1], text
    # 30 receipts of 10, 12 ... 68 and 30 expenditures of 11 ... 69.
    assert "1.170,--" in sheets[1] and "1.200,--" in sheets[1], sheets[1]


def dialogue(scheduler, k):
    k.start()
    k.log_in()
    k.print_month("4", month="3", first_page="1")
    screen = "\n".join(k.screen())
    assert "request id" not in screen, screen
    k.type("0")
    assert k.wait_exit(timeout=30) == 0
    job, delivered = scheduler.delivered("kb-pdf")
    show_log(scheduler, "kb-pdf", job)
    assert b"%PDF-" in delivered[:1024], delivered[:200]
    # The closing line made no second job.
    time.sleep(1)
    assert not os.listdir(scheduler.out), os.listdir(scheduler.out)
    assert not scheduler.lp("lpstat", "-o", "kb-pdf").stdout.strip()


def missing_queue(k, env):
    result = print_journal(k, "|lp -d kb-no-such-queue", env)
    assert result.returncode == 5, result
    message = result.stderr.decode("utf-8")
    assert message.startswith("kassabuch: the printer (|lp -d kb-no-such-queue)"
                              " is not ready: lp: "), message
    print("kassabuch said: " + message.strip())


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
