"""scripts/run as a caller meets it: the program runs in the caller's
folder with the caller's locale, whatever the build needs.

    test_run.py SOURCE_DIR BINARY LOCALES

The real scripts/run and scripts/setup run from a scratch tree whose
CMakeLists.txt only links build/kassabuch to BINARY, so the test costs a
configure of an empty project, builds nothing and leaves the checkout as
it was."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import kb
import month_file

SOURCE = BINARY = LOCALES = None
CALLER_LOCALE = "de_DE.ISO-8859-1"


class ScriptsRun(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kb-scripts-run-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        tree = os.path.join(self.root, "tree")
        os.makedirs(os.path.join(tree, "scripts"))
        for script in ("run", "setup"):
            shutil.copy(os.path.join(SOURCE, "scripts", script),
                        os.path.join(tree, "scripts", script))
        with open(os.path.join(tree, "CMakeLists.txt"), "w") as f:
            f.write("cmake_minimum_required(VERSION 3.25)\n"
                    "project(scratch NONE)\n"
                    "file(CREATE_LINK %s ${CMAKE_BINARY_DIR}/kassabuch "
                    "SYMBOLIC)\n" % BINARY)
        self.run_script = os.path.join(tree, "scripts", "run")
        # The caller's folder: its own settings, drive and spool file,
        # named relative to it.
        self.caller = os.path.join(self.root, "caller")
        drive = os.path.join(self.caller, "A")
        os.makedirs(drive)
        month_file.write_month(drive, "JÄNNER", month_file.clean_month(1, 3))
        self.environment = os.path.join(self.caller, "printer-env")
        with open(os.path.join(self.caller, "settings"), "w") as f:
            f.write("drive_a = %s\nprinter = |env > %s\npause_count_us = 0\n"
                    "password_hash = %s\n" % (drive, self.environment,
                                              kb.password_hash(BINARY)))

    def scripts_run(self, *args, stdin=""):
        env = {"HOME": self.root, "PATH": os.environ["PATH"],
               "LOCPATH": LOCALES, "LC_ALL": CALLER_LOCALE}
        result = subprocess.run([self.run_script, *args], cwd=self.caller,
                                env=env, input=stdin.encode(),
                                capture_output=True, timeout=120)
        self.assertEqual(0, result.returncode, result.stderr.decode(
            errors="replace"))
        return result

    def test_arguments_are_relative_to_the_callers_folder(self):
        with open(os.path.join(self.caller, "my.prn"), "wb") as f:
            f.write(b"Journal\r\n\x0c")
        self.scripts_run("--config", "settings", "render", "my.prn",
                         "my.pdf")
        with open(os.path.join(self.caller, "my.pdf"), "rb") as f:
            self.assertEqual(b"%PDF", f.read(4))

    def test_the_callers_locale_reaches_the_program(self):
        # The settings named in full, so that only the locale is in
        # question here.
        self.scripts_run("--config", os.path.join(self.caller, "settings"),
                         "print", "journal", "--month", "1",
                         stdin=kb.PASSWORD + "\n")
        with open(self.environment, encoding="latin-1") as f:
            printed = f.read().splitlines()
        self.assertIn("LC_ALL=" + CALLER_LOCALE, printed)
        self.assertIn("LOCPATH=" + LOCALES, printed)


if __name__ == "__main__":
    SOURCE, BINARY, LOCALES = (os.path.abspath(a) for a in sys.argv[1:4])
    del sys.argv[1:]
    unittest.main(verbosity=2)
