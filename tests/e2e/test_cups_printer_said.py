"""What a print command says, and the name of its job, through a real CUPS
scheduler of the test's own (started as test_cups_printer.py starts it):

- menu choice 4 printing to `|lp -d` a queue that does not exist shows
  "DRUCKER NICHT EINGESCHALTET ???" as ever, with nothing of lp's words on
  the screen; once the program has ended and the terminal is the shell's
  again, its standard error holds what lp said, once;
- with `|lp -d kb-raw -o raw -t "$KASSABUCH_TITLE"` the scheduler names the
  menu's journal job after the printout ("Kassajournal MÄRZ") and the end of
  work's closing line after its job, as its page log shows.

Exit status 77 (skipped) only when the scheduler cannot start here.
"""

import os
import re
import sys
import time

import kb
import month_file
from test_cups_printer import with_scheduler

PRINTER_MESSAGE = "DRUCKER NICHT EINGESCHALTET ???"
CLOSING = "E N D E  D E R  A R B E I T"
LP_SAID = "lp: Error - The printer or class does not exist."
# The page log's default line: printer, user, job id, [time], "total",
# pages, billing, host, job name, media, sides.
PAGE_LOG_LINE = re.compile(
    r"^(\S+) \S+ (\d+) \[[^\]]*\] total \d+ \S+ \S+ (.*) \S+ \S+$")


def put_march(k):
    month_file.write_month(k.drive, "MÄRZ", [month_file.booking(
        "01.03.", "1", "Tageslosung", "E", 1200, "2", 200)])


def reason_after_the_end(scheduler, binary):
    # A visible message box, so that the screen can be read under it.
    with kb.Kassabuch(binary, printer="|lp -d kb-no-such-queue",
                      pause_count_us=200) as k:
        put_march(k)
        k.env["CUPS_SERVER"] = scheduler.socket
        errors, rc = k.path("stderr"), k.path("rc")
        k.start(shell=True)
        k.type("%s 2> %s; echo $? > %s.tmp; mv %s.tmp %s" % (
            k.command(), errors, rc, rc, rc), enter=True)
        k.log_in()
        k.answer_print("4", "3", "1")
        rows = k.wait_for(PRINTER_MESSAGE, row=15)
        assert not any("lp:" in row for row in rows), rows
        # The end of work tries the closing line, which fails as well.
        rows = k.wait_for(CLOSING)
        assert not any("lp:" in row for row in rows), rows
        k.type(" ")
        assert int(kb.wait_for_file(rc, timeout=30)) == 4
        with open(errors, encoding="utf-8") as f:
            said = f.read()
        print("the program said after its end:\n" + said)
        assert said == "kassabuch: the print command said:\n  %s\n" % LP_SAID, \
            said


def job_names(scheduler, queue, count, timeout=60):
    """The names of the first `count` jobs of `queue` in the page log."""
    path = os.path.join(scheduler.log, "page_log")
    deadline = time.time() + timeout
    names = {}
    while time.time() < deadline:
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                for line in f:
                    match = PAGE_LOG_LINE.match(line.rstrip("\n"))
                    if match and match.group(1) == queue:
                        names[int(match.group(2))] = match.group(3)
        if len(names) >= count:
            return [names[job] for job in sorted(names)]
        time.sleep(0.2)
    raise AssertionError("the page log names %r; the log:\n%s" % (
        names, scheduler.error_log()))


def title_names_the_job(scheduler, binary):
    scheduler.add_queue("kb-raw")
    with kb.Kassabuch(
            binary,
            printer='|lp -d kb-raw -o raw -t "$KASSABUCH_TITLE"') as k:
        put_march(k)
        k.env["CUPS_SERVER"] = scheduler.socket
        k.start()
        k.log_in()
        k.answer_print("4", "3", "1")
        k.wait_for(kb.MENU)
        job, delivered = scheduler.delivered("kb-raw")
        assert delivered.startswith(b"\x0f"), delivered[:40]
        k.type("0")
        assert k.wait_exit(timeout=30) == 0
        names = job_names(scheduler, "kb-raw", 2)
        print("the jobs on kb-raw are named %r" % names)
        assert names == ["Kassajournal MÄRZ", "kassabuch end"], names


def main(binary):
    def checks(scheduler):
        reason_after_the_end(scheduler, binary)
        title_names_the_job(scheduler, binary)
    return with_scheduler(checks)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
