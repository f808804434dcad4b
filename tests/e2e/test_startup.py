"""Start-up, password, main menu and end of work of the real binary in
tmux, and the terminal left exactly as it was on every way out.

    python3 test_startup.py path/to/kassabuch
"""

import os
import signal
import subprocess
import sys
import time
import unittest

import kb

BINARY = None
PASSWORD_BOX = "PAßWORT EIN"
MENU_PROMPT = "Zahl eingeben"
CLOSING = "E N D E  D E R  A R B E I T"
PRINTER_MESSAGE = "DRUCKER NICHT EINGESCHALTET ???"
# 7000 counts of 200 us: the closing screen stays 1.4 s, long enough to see.
VISIBLE_PAUSE_US = 200


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


class InShell:
    """The program started from /bin/sh in the pane, between two `stty -g`."""

    def __init__(self, k, *args):
        self.k = k
        self.before = k.path("stty-before")
        self.after = k.path("stty-after")
        self.rc = k.path("rc")
        k.start(shell=True)
        k.type("stty -g > %s; %s; echo $? > %s; stty -g > %s" % (
            self.before, k.command(*args), self.rc + ".tmp", self.after) +
            "; mv %s.tmp %s" % (self.rc, self.rc), enter=True)

    def program_pid(self):
        return self.k.program_pid()

    def finish(self):
        """The exit status, once `stty -g` after it has run."""
        return int(kb.wait_for_file(self.rc))

    def modes_kept(self):
        return kb.wait_for_file(self.before) == kb.wait_for_file(self.after)


def log_in(k, password=kb.PASSWORD):
    k.wait_for(PASSWORD_BOX)
    k.type(password, enter=True)
    k.wait_for(MENU_PROMPT)


class StartUp(unittest.TestCase):
    def test_wrong_then_right_password_then_end_of_work(self):
        with kb.Kassabuch(BINARY, pause_count_us=VISIBLE_PAUSE_US) as k:
            k.start()
            rows = k.wait_for(PASSWORD_BOX)
            self.assertEqual("▌╔" + "═" * 66 + "╗▐", rows[10][5:75])
            self.assertIn("* = ENDE", rows[16][34:42])
            self.assertEqual(k.cursor(), (20, 34))  # behind "? "
            self.assertIn("\x1b[", k.screen_escapes())

            k.type("geheim", enter=True)
            rows = k.wait_for("Falsches Paßwort", row=23)
            screen = "\n".join(rows)
            self.assertNotIn("geheim", screen)
            self.assertNotIn("?", rows[19])
            notice = k.screen_escapes().split("\n")[22]
            self.assertRegex(notice, r"\x1b\[[0-9;]*5[;m]")  # blinking

            k.type(kb.PASSWORD, enter=True)
            rows = k.wait_for(MENU_PROMPT)
            self.assertRegex(rows[0][69:79], r"\d\d-\d\d-\d{4}")
            self.assertIn("K A S S A B U C H", rows[6])
            self.assertIn("0.....ENDE", rows[16])
            self.assertEqual(k.cursor(), (21, 33))

            k.type("8")
            k.type("x")
            time.sleep(0.3)
            self.assertNotIn("BITTE WARTEN", "\n".join(k.screen()))
            k.type("0")
            rows = k.wait_for(CLOSING)
            self.assertIn("Beide    DISKETTEN   herausnehmen", rows[9])
            self.assertEqual(0, k.wait_exit())
            self.assertEqual(b"\x0e\r\n", k.printer_bytes())

    def test_star_ends_the_work_at_once(self):
        with kb.Kassabuch(BINARY) as k:
            k.start()
            k.wait_for(PASSWORD_BOX)
            k.type("  *", enter=True)
            self.assertEqual(0, k.wait_exit())
            self.assertEqual(b"\x0e\r\n", k.printer_bytes())

    def test_terminal_modes_survive_a_normal_end(self):
        with kb.Kassabuch(BINARY) as k:
            run = InShell(k)
            log_in(k)
            k.type("0")
            self.assertEqual(0, run.finish())
            self.assertTrue(run.modes_kept())

    def test_terminal_modes_survive_sigterm(self):
        with kb.Kassabuch(BINARY) as k:
            run = InShell(k)
            log_in(k)
            os.kill(run.program_pid(), signal.SIGTERM)
            self.assertEqual(128 + signal.SIGTERM, run.finish())
            self.assertTrue(run.modes_kept())
            self.assertIsNone(k.printer_bytes())  # no job was started

    def test_terminal_modes_survive_quit_key(self):
        # Ctrl-\ raised SIGQUIT, whose default action ended the program
        # with the terminal left without echo.
        with kb.Kassabuch(BINARY) as k:
            run = InShell(k)
            log_in(k)
            k.key("C-\\")
            self.assertEqual(128 + signal.SIGQUIT, run.finish())
            self.assertTrue(run.modes_kept())

    def test_idle_menu_does_not_keep_a_processor_busy(self):
        with kb.Kassabuch(BINARY) as k:
            run = InShell(k)
            log_in(k)
            pid = run.program_pid()

            def cpu_seconds():
                with open("/proc/%d/stat" % pid) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                return (int(fields[11]) + int(fields[12])) / os.sysconf(
                    "SC_CLK_TCK")

            start = cpu_seconds()
            time.sleep(2)
            self.assertLess(cpu_seconds() - start, 0.5)
            k.type("0")
            self.assertEqual(0, run.finish())

    def test_second_program_on_the_same_drive_is_refused(self):
        with kb.Kassabuch(BINARY) as k:
            k.start()
            k.wait_for(PASSWORD_BOX)
            second = subprocess.run([BINARY, "--config", k.config],
                                    env=k.env, capture_output=True,
                                    stdin=subprocess.DEVNULL, timeout=60)
            self.assertEqual(6, second.returncode, second.stderr)
            self.assertIn(b"in use", second.stderr)
            self.assertIn(PASSWORD_BOX, "\n".join(k.screen()))
            k.type("*", enter=True)
            self.assertEqual(0, k.wait_exit())

    def test_small_pane_waits_for_resize(self):
        with kb.Kassabuch(BINARY, height=24) as k:
            run = InShell(k)
            k.wait_for("80 x 25")
            self.assertNotIn(PASSWORD_BOX, "\n".join(k.screen()))
            k.height = 25
            k.resize(80, 25)
            log_in(k)
            k.type("0")
            self.assertEqual(0, run.finish())
            self.assertTrue(run.modes_kept())

    def test_printer_in_missing_directory_is_not_ready(self):
        with kb.Kassabuch(BINARY, pause_count_us=VISIBLE_PAUSE_US) as k:
            k.printer = k.path("no", "such", "LPT1.prn")
            k.write_settings(read(k.config).replace(
                "printer = " + k.path("LPT1.prn"), "printer = " + k.printer))
            k.start()
            log_in(k)
            k.type("0")
            k.wait_for(PRINTER_MESSAGE, row=15)
            k.wait_for(CLOSING)  # the end of work is tried again
            k.type(" ")
            self.assertEqual(4, k.wait_exit())
            self.assertFalse(os.path.exists(k.path("no")))


class CommandLine(unittest.TestCase):
    def run_program(self, k, *args, stdin=b""):
        return subprocess.run([BINARY, *args], input=stdin, env=k.env,
                              capture_output=True, timeout=60)

    def test_help_version_and_wrong_use(self):
        with kb.Kassabuch(BINARY) as k:
            self.assertEqual(0, self.run_program(k, "--help").returncode)
            version = self.run_program(k, "--version")
            self.assertRegex(version.stdout.decode(), r"^kassabuch \d")
            for wrong in (["--bogus"], ["frobnicate"], ["--config"]):
                run = self.run_program(k, *wrong)
                self.assertEqual(2, run.returncode, wrong)
                self.assertIn(b"kassabuch:", run.stderr)
            # Nothing was created for the wrong uses.
            self.assertEqual([], os.listdir(k.env["HOME"]))
            self.assertFalse(os.path.exists(k.env["XDG_CONFIG_HOME"]))

    def test_set_password_refuses_and_stores(self):
        with kb.Kassabuch(BINARY) as k:
            before = read(k.config)
            for refused in (b"1234\n", b" 1234\n", b"1234\xe2\x82\xac\n", b""):
                run = self.run_program(k, "--config", k.config,
                                       "--set-password", stdin=refused)
                self.assertEqual(2, run.returncode, refused)
            self.assertEqual(before, read(k.config))
            run = self.run_program(k, "--set-password", "--config", k.config,
                                   stdin=b"54321\n")
            self.assertEqual(0, run.returncode, run.stderr)
            text = read(k.config)
            self.assertNotIn("54321", text)
            self.assertIn("drive_a = " + k.drive, text)
            self.assertEqual(0o600, os.stat(k.config).st_mode & 0o777)

    def test_unusable_settings_exit_2(self):
        with kb.Kassabuch(BINARY) as k:
            with open(k.config, "a") as f:
                f.write("colour = blue\n")
            run = self.run_program(k, "--config", k.config)
            self.assertEqual(2, run.returncode)
            self.assertRegex(run.stderr.decode(), r"line \d+: unknown key")
            run = self.run_program(k, "--config", k.path("A"))
            self.assertEqual(2, run.returncode)


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
