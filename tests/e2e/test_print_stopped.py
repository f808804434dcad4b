"""A signal ends what the program started. `kassabuch print` whose printer
command hangs (as `lp` does while the CUPS scheduler is frozen) used to
end on SIGTERM and leave the command running in its own process group,
to submit the job once the scheduler woke. Now SIGTERM, SIGINT and SIGHUP
end the command's whole group first, and the program exits 128 + n.

This process is the subreaper of what the program leaves behind, so a
sleep the program forgot would stay in the group until it is reaped
here, and the group is seen ended as soon as it is."""

import ctypes
import os
import signal
import subprocess
import sys
import time

import kb
import month_file

PR_SET_CHILD_SUBREAPER = 36


def become_subreaper():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def reap_orphans():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def alive(pid, group=False):
    try:
        (os.killpg if group else os.kill)(pid, 0)
        return True
    except ProcessLookupError:
        return False


def all_ended(shell, sleep, patience):
    """Whether the command's shell, the sleep it started and the group the
    shell leads have all ended within `patience` seconds. The shell and the
    sleep are looked at by themselves too: a program that did not put the
    command into a group of its own leaves no group of that number."""
    deadline = time.monotonic() + patience
    while True:
        reap_orphans()
        if not (alive(shell) or alive(sleep) or alive(shell, group=True)):
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)


def end_what_is_left(shell, sleep):
    for pid in (shell, sleep):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    try:
        os.killpg(shell, signal.SIGKILL)
    except ProcessLookupError:
        pass
    all_ended(shell, sleep, 2)


def stopped_while_the_command_hangs(binary, stop):
    with kb.Kassabuch(binary) as k:
        month_file.write_month(k.drive, "MÄRZ", month_file.busy_month(20))
        started = k.path("command-pid")
        with open(k.config, "a", encoding="utf-8") as f:
            f.write("printer = |sleep 1000 & echo $$ $! > %s; wait\n" %
                    started)
        program = subprocess.Popen(
            [binary, "--config", k.config, "print", "journal", "--month",
             "3"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE, env=k.env)
        program.stdin.write((kb.PASSWORD + "\n").encode())
        program.stdin.close()
        shell, sleep = map(int, kb.wait_for_file(started).split())
        os.kill(program.pid, stop)
        try:
            status = program.wait(timeout=10)
        finally:
            program.kill()
        ended = all_ended(shell, sleep, 2)
        if not ended:
            end_what_is_left(shell, sleep)
        assert status == 128 + stop, (stop, status, program.stderr.read())
        assert ended, "the printer command outlived kassabuch print"


def main(binary):
    become_subreaper()
    for stop in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        stopped_while_the_command_hangs(binary, stop)


if __name__ == "__main__":
    main(sys.argv[1])
