"""A printer that never takes a byte cannot hang the program. A FIFO that
nobody reads as the printer path is a printer that is not ready (the open
blocked for ever, without a message). While a `|command` runs, SIGTERM and
SIGHUP still end the program: the command and what it started are ended,
the terminal is restored and the exit status is 128 + n (the program
waited for the command and kept the drive)."""

import os
import signal
import sys
import time

import kb

PRINTER_MESSAGE = "DRUCKER NICHT EINGESCHALTET ???"
CLOSING = "E N D E  D E R  A R B E I T"


def fifo_without_reader(binary):
    with kb.Kassabuch(binary, pause_count_us=200) as k:
        fifo = k.path("printer.fifo")
        os.mkfifo(fifo)
        k.write_settings(open(k.config).read().replace(
            "printer = " + k.printer, "printer = " + fifo))
        k.start()
        k.log_in()
        k.type("0")  # the end of work sends its closing line
        k.wait_for(PRINTER_MESSAGE, row=15)
        k.wait_for(CLOSING)  # the end of work is tried again
        k.type(" ")
        assert k.wait_exit(timeout=30) == 4


def stopped_while_the_command_runs(binary, stop):
    with kb.Kassabuch(binary) as k:
        started = k.path("command-pid")
        k.write_settings(open(k.config).read().replace(
            "printer = " + k.printer,
            "printer = |echo $$ > %s; sleep 1000" % started))
        before, after, rc = k.path("stty-before"), k.path("stty-after"), \
            k.path("rc")
        k.start(shell=True)
        k.type("stty -g > %s; %s; echo $? > %s.tmp; stty -g > %s; "
               "mv %s.tmp %s" % (before, k.command(), rc, after, rc, rc),
               enter=True)
        k.log_in()
        k.type("0")  # the closing line goes to the command, which sleeps
        group = int(kb.wait_for_file(started))
        time.sleep(0.3)
        os.kill(k.program_pid(), stop)
        assert int(kb.wait_for_file(rc, timeout=15)) == 128 + stop
        assert kb.wait_for_file(before) == kb.wait_for_file(after)
        deadline = time.monotonic() + 5
        while True:
            try:
                os.killpg(group, 0)
            except ProcessLookupError:
                break
            if time.monotonic() > deadline:
                raise AssertionError("the print command is still running")
            time.sleep(0.05)


def main(binary):
    fifo_without_reader(binary)
    stopped_while_the_command_runs(binary, signal.SIGTERM)
    stopped_while_the_command_runs(binary, signal.SIGHUP)


if __name__ == "__main__":
    main(sys.argv[1])
