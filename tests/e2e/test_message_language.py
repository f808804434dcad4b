"""The command line's language: German from the catalogue beside the
program when LC_MESSAGES, LANG or LANGUAGE ask for it as gettext reads
them, today's English under C and an English locale. Runs the real
binary without a terminal; the locales come from the test_locales
fixture through LOCPATH."""

import os
import subprocess
import sys
import tempfile
import unittest

BINARY = None
ENGLISH_HINT = "Try 'kassabuch --help' for more information.\n"
GERMAN_HINT = "»kassabuch --help« liefert weitere Informationen.\n"
ENGLISH_USAGE = "usage: kassabuch render SPOOLFILE OUTPUT.pdf\n"
GERMAN_USAGE = "Aufruf: kassabuch render SPOOLFILE OUTPUT.pdf\n"


def run(args, home, **locale):
    """`args` with nothing of the caller's locale but `locale`."""
    env = {"PATH": "/usr/bin:/bin", "HOME": home,
           "LOCPATH": os.environ["KASSABUCH_TEST_LOCALES"]}
    env.update(locale)
    return subprocess.run([BINARY, *args], env=env, capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=60)


class MessageLanguage(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.TemporaryDirectory(prefix="kb-language-")

    def tearDown(self):
        self.home.cleanup()

    def stderr(self, args, **locale):
        result = run(args, self.home.name, **locale)
        return result.returncode, result.stderr.decode("utf-8")

    def test_which_locale_gives_which_language(self):
        # (environment, German?) as gettext picks: LC_ALL before
        # LC_MESSAGES before LANG, LANGUAGE only where the locale is not C.
        cases = [
            ({"LANG": "de_DE.UTF-8"}, True),
            ({"LC_MESSAGES": "de_DE.UTF-8"}, True),
            ({"LANG": "en_US.UTF-8", "LANGUAGE": "de"}, True),
            ({"LANG": "en_US.UTF-8", "LANGUAGE": "fr:de"}, True),
            ({"LANG": "de_DE.UTF-8", "LANGUAGE": "en"}, False),
            ({"LANG": "de_DE.UTF-8", "LC_ALL": "C"}, False),
            ({"LANG": "C", "LANGUAGE": "de"}, False),
            ({"LANG": "C"}, False),
            ({"LANG": "en_US.UTF-8"}, False),
            ({}, False),
        ]
        for locale, german in cases:
            with self.subTest(locale=locale):
                status, err = self.stderr(["render"], **locale)
                self.assertEqual(2, status)
                self.assertEqual(GERMAN_USAGE if german else ENGLISH_USAGE,
                                 err)

    def test_a_wrong_option_points_to_help_in_german(self):
        status, err = self.stderr(["--bogus"], LANG="de_DE.UTF-8")
        self.assertEqual(2, status)
        self.assertTrue(err.endswith(GERMAN_HINT), err)
        status, err = self.stderr(["--bogus"], LANG="C")
        self.assertTrue(err.endswith(ENGLISH_HINT), err)

    def test_help_and_top_level_errors_follow_the_locale(self):
        # (arguments, exit status, German text, English text): the help
        # of a command and the errors of the line as a whole.
        cases = [
            (["export", "--help"], 0,
             "Optionen:\n  --month N             der Monat, 1 bis 12\n",
             "Options:\n  --month N             the month, 1 to 12\n"),
            (["export", "--help"], 0,
             "Exit-Status:\n  0       erledigt\n",
             "Exit status:\n  0       done\n"),
            (["--bogus"], 2, "kassabuch: unbekannte Option --bogus\n",
             "kassabuch: unknown option --bogus\n"),
            (["exprot"], 2,
             "kassabuch: unbekannter Befehl exprot; meinten Sie export?\n",
             "kassabuch: unknown command exprot; did you mean export?\n"),
        ]
        for args, status, german, english in cases:
            for locale, expected in (({"LANG": "de_DE.UTF-8"}, german),
                                     ({"LANG": "C"}, english)):
                with self.subTest(args=args, locale=locale):
                    result = run(args, self.home.name, **locale)
                    self.assertEqual(status, result.returncode)
                    text = (result.stdout if status == 0
                            else result.stderr).decode("utf-8")
                    self.assertIn(expected, text)

    def test_the_german_help_keeps_its_columns(self):
        # What a translator lines up by hand, or breaks too late, shows
        # only on the terminal: no line past 80 columns, and the top
        # help's option texts in one column under the usage's lines.
        for command in ([], ["export"], ["year"], ["check"], ["print"]):
            with self.subTest(command=command):
                result = run([*command, "--help"], self.home.name,
                             LANG="de_DE.UTF-8")
                self.assertEqual(0, result.returncode)
                lines = result.stdout.decode("utf-8").splitlines()
                for line in lines:
                    self.assertLessEqual(len(line), 80, line)
        result = run(["--help"], self.home.name, LANG="de_DE.UTF-8")
        lines = result.stdout.decode("utf-8").splitlines()
        self.assertEqual(lines[0].index("kassabuch"),
                         lines[1].index("kassabuch"))
        options = lines[lines.index("Optionen:") + 1:]
        options = options[:options.index("")]
        column = options[0].index("die Einstellungsdatei")
        for line in options:
            with self.subTest(line=line):
                self.assertEqual(" ", line[column - 1])
                self.assertNotEqual(" ", line[column])

    def test_parts_stand_where_the_german_puts_them(self):
        missing = os.path.join(self.home.name, "fehlt.prn")
        status, err = self.stderr(["render", missing, "out.pdf"],
                                  LANG="de_DE.UTF-8")
        self.assertEqual(1, status)
        self.assertTrue(err.startswith(
            "kassabuch render: %s kann nicht gelesen werden: " % missing), err)
        status, err = self.stderr(["render", missing, "out.pdf"],
                                  LANG="en_US.UTF-8")
        self.assertEqual("kassabuch render: cannot read %s: No such file or "
                         "directory\n" % missing, err)

    def test_a_report_commands_refusal_in_german(self):
        # Through the settings (made at this first start) to the command.
        status, err = self.stderr(["export"], LANG="de_DE.UTF-8")
        self.assertEqual(2, status)
        self.assertIn("kassabuch: export: --month N muss angegeben werden\n",
                      err)
        status, err = self.stderr(["export"], LANG="C.UTF-8")
        self.assertIn("kassabuch: export: --month N is needed\n", err)


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
