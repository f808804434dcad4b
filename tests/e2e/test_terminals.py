"""The real binary on the terminals a user sits at: the colours of the
password box and the main menu on 16-, 8- and no-colour terminal types,
the Linux console's closed boxes, the number pad in both keypad modes, a
Latin-1 terminal under luit, the terminal types that are refused, and the
notice of the first start.

    python3 test_terminals.py path/to/kassabuch
"""

import os
import re
import shutil
import subprocess
import sys
import time
import unittest

import kb
import month_file

BINARY = None
PASSWORD_BOX = "PAßWORT EIN"
MONTH_PROMPT = "Monat (1-12) eingeben"

# The colour classes of the terminal types tried. curses numbers the
# colours red 1, yellow 3 (bright 11).
SIXTEEN, EIGHT, NONE = "16 colours", "8 colours", "no colour"
TERMINALS = {
    "xterm-256color": SIXTEEN,
    "tmux-256color": SIXTEEN,
    "xterm": EIGHT,
    "screen": EIGHT,
    "linux": EIGHT,
    "vt100": NONE,
}

SGR = re.compile(r"\x1b\[([0-9;]*)m")


class Attr:
    def __init__(self):
        self.fg = self.bg = None
        self.bold = self.blink = self.reverse = False

    def copy(self):
        other = Attr()
        other.__dict__.update(self.__dict__)
        return other

    def apply(self, codes):
        numbers = [int(c) if c else 0 for c in codes.split(";")]
        i = 0
        while i < len(numbers):
            n = numbers[i]
            if n == 0:
                self.__init__()
            elif n == 1:
                self.bold = True
            elif n == 5:
                self.blink = True
            elif n == 7:
                self.reverse = True
            elif n == 22:
                self.bold = False
            elif n == 25:
                self.blink = False
            elif n == 27:
                self.reverse = False
            elif 30 <= n <= 37:
                self.fg = n - 30
            elif 90 <= n <= 97:
                self.fg = n - 90 + 8
            elif n == 39:
                self.fg = None
            elif 40 <= n <= 47:
                self.bg = n - 40
            elif 100 <= n <= 107:
                self.bg = n - 100 + 8
            elif n == 49:
                self.bg = None
            elif n in (38, 48) and i + 2 < len(numbers) and numbers[i + 1] == 5:
                if n == 38:
                    self.fg = numbers[i + 2]
                else:
                    self.bg = numbers[i + 2]
                i += 2
            i += 1


def cells(k):
    """The pane as rows of (character, Attr); tmux carries the attributes
    from one row to the next."""
    attr = Attr()
    rows = []
    for line in k.screen_escapes().split("\n")[: k.height]:
        row = []
        at = 0
        for match in SGR.finditer(line):
            row += [(c, attr.copy()) for c in line[at:match.start()]]
            attr.apply(match.group(1))
            at = match.end()
        row += [(c, attr.copy()) for c in line[at:]]
        rows.append(row)
    return rows


def yellow_on(colour_class, background):
    """What yellow (14) on `background` (0 black, 1 red) looks like."""
    if colour_class == SIXTEEN:
        return lambda a: a.fg == 11 and a.bg == background
    if colour_class == EIGHT:
        return lambda a: a.fg == 3 and a.bold and a.bg == background
    return lambda a: a.bold and a.fg is None and a.bg is None


def check_text_colour(test, row, first, last, looks_right, what):
    """Every character but the blanks of columns first..last (from 1)."""
    shown = [(c, a) for c, a in row[first - 1:last] if c != " "]
    test.assertTrue(shown, what)
    wrong = [c for c, a in shown if not looks_right(a)]
    test.assertEqual([], wrong, "%s: %r" % (what, "".join(c for c, _ in row)))


class Terminals(unittest.TestCase):
    def test_each_terminal_shows_its_colours_and_takes_keys(self):
        for term, colour_class in TERMINALS.items():
            with self.subTest(term=term), kb.Kassabuch(BINARY) as k:
                k.env["TERM"] = term
                k.start()
                rows = k.wait_for("Geben Sie Ihr Paßwort ein:", row=20)
                ends = ("█", "█") if term == "linux" else ("▌", "▐")
                self.assertEqual(ends[0] + "╔" + "═" * 66 + "╗" + ends[1],
                                 rows[10][5:75])
                if term == "linux":
                    # The console fonts lack the half blocks.
                    self.assertNotRegex("\n".join(rows), "[▌▐]")
                screen = cells(k)
                on_red = yellow_on(colour_class, 1)
                on_black = yellow_on(colour_class, 0)
                check_text_colour(self, screen[10], 6, 75, on_red,
                                  "password box")
                check_text_colour(self, screen[19], 6, 31, on_black,
                                  "password prompt")
                if colour_class == NONE:
                    coloured = [c for row in screen for c, a in row
                                if a.fg is not None or a.bg is not None]
                    self.assertEqual([], coloured)

                # The password and Enter from the number pad; in keypad
                # mode (every type here but linux, which has none) tmux
                # sends ESC O q ... ESC O M.
                k.key("KP1", "KP2", "KP3", "KP4", "KP5", "KPEnter")
                rows = k.wait_for("Zahl eingeben")
                self.assertIn("K A S S A B U C H", rows[6])
                screen = cells(k)
                check_text_colour(self, screen[6], 12, 70, on_red,
                                  "menu title")
                check_text_colour(self, screen[20], 12, 27, on_black,
                                  "menu prompt")
                k.key("KP3")
                k.wait_for(MONTH_PROMPT, row=12)
                k.key("KPEnter")  # no month: back to the menu
                k.wait_for("Zahl eingeben")
                k.type("0")
                self.assertEqual(0, k.wait_exit())

    def test_number_pad_at_the_menu_the_month_prompt_and_the_amounts(self):
        with kb.Kassabuch(BINARY) as k:
            k.start()
            k.log_in()
            k.key("KP2")
            k.wait_for(MONTH_PROMPT, row=12)
            k.key("KP1", "KP2", "KPEnter")
            k.wait_for("Alles richtig (J/N)", row=23)
            k.wait_for("DEZEMBER")

            pad = lambda *keys: k.key(*keys, "KPEnter")
            pad("KP1", "KP5")                   # date
            pad("KP7")                          # receipt number
            pad("KP1", "KP2", "KP.", "KP5")     # amount 12.5
            pad("KP0")                          # VAT key
            pad()                               # the computed VAT
            k.type("E", enter=True)
            k.type("Pad", enter=True)
            pad()                               # assignment
            k.type("J", enter=True)
            # The last booking's line shows the amount as typed.
            k.wait_for("15         7        12.5 ", row=14)
            self.assertIn("12.50", k.row(9))

            k.type("16", enter=True)
            pad("KP8")
            # A keypad whose decimal key is a comma sends ESC O l.
            k.key("KP2")
            k.tmux("send-keys", "-H", "1b", "4f", "6c")
            pad("KP5")                          # amount 2,5
            pad("KP0")
            pad()
            k.type("A", enter=True)
            k.type("Komma", enter=True)
            pad()
            pad("KP9")                          # cost centre
            k.type("J", enter=True)
            k.wait_for("16         8        2,5 ", row=14)
            k.type("E", enter=True)
            k.wait_for(kb.MENU)

            with open(os.path.join(k.drive, "DEZEMBER"), "rb") as f:
                data = f.read()
            first, second = data[128:256], data[256:384]
            self.assertEqual((month_file.mbf(12.5), b"7    "),
                             (first[24:32], first[32:37]))
            self.assertEqual((month_file.mbf(2.5), b"8    "),
                             (second[24:32], second[32:37]))

    def test_latin1_terminal_under_luit(self):
        missing = [p for p in ("luit", "localedef") if not shutil.which(p)]
        if missing:
            self.skipTest("%s not installed (scripts/setup test installs it)"
                          % " and ".join(missing))
        with kb.Kassabuch(BINARY) as k:
            locales = k.path("locales")
            os.makedirs(locales)
            made = subprocess.run(
                ["localedef", "-i", "de_DE", "-f", "ISO-8859-1",
                 os.path.join(locales, "de_DE.ISO-8859-1")],
                capture_output=True, timeout=120)
            if not os.path.isdir(os.path.join(locales, "de_DE.ISO-8859-1")):
                self.skipTest("localedef cannot make de_DE.ISO-8859-1: %s"
                              % made.stderr.decode(errors="replace"))
            del k.env["LC_ALL"]
            k.env.update(LANG="de_DE.ISO-8859-1", LOCPATH=locales)
            k.start(wrapper=("luit", "-encoding", "ISO 8859-1", "--"))
            rows = k.wait_for(PASSWORD_BOX)
            # Box lines in the terminal's line drawing, the half blocks as
            # cells of their colour.
            self.assertEqual(" ┌" + "─" * 66 + "┐ ", rows[10][5:75])
            k.log_in()
            k.type("2")
            k.wait_for(MONTH_PROMPT, row=12)
            k.type("3", enter=True)
            k.wait_for("Alles richtig (J/N)", row=23)
            for answer in ("1", "1", "1", "0", "", "E", "Bär", "", "J"):
                k.type(answer, enter=True)
            k.wait_for("1.00", row=9)
            k.wait_for("Bär")
            k.type("E", enter=True)
            k.wait_for(kb.MENU)
            with open(os.path.join(k.drive, "MÄRZ"), "rb") as f:
                booking = f.read()[128:256]
            self.assertEqual(b"B\x84r" + b" " * 12, booking[8:23])
            k.type("0")
            self.assertEqual(0, k.wait_exit())

    def test_terminals_that_cannot_show_the_screen_are_refused(self):
        cases = [("dumb", "the terminal type TERM=dumb cannot place the cursor"),
                 ("no-such-terminal", "unknown terminal type"),
                 (None, "TERM is not set")]
        for term, message in cases:
            with self.subTest(term=term), kb.Kassabuch(BINARY) as k:
                if term is None:
                    del k.env["TERM"]
                else:
                    k.env["TERM"] = term
                k.start()
                self.assertEqual(2, k.wait_exit())
                # The message with its wrapped lines joined, scrolled or not.
                pane = k.tmux("capture-pane", "-p", "-J", "-S", "-")
                self.assertIn("kassabuch: " + message, pane)
                self.assertIsNone(k.printer_bytes())

    def test_first_start_notice_waits_for_enter(self):
        with kb.Kassabuch(BINARY) as k:
            os.remove(k.config)
            # Only the default settings file is made on a first start.
            k.config = os.path.join(k.env["XDG_CONFIG_HOME"], "kassabuch",
                                    "settings")
            k.start()
            k.wait_for("Press Enter")
            # Wrapped lines joined: the path is longer than a row.
            screen = k.tmux("capture-pane", "-p", "-J")
            self.assertIn("created the settings file " + k.config, screen)
            self.assertIn("the password is the delivered one", screen)
            time.sleep(0.5)
            self.assertNotIn(PASSWORD_BOX, "\n".join(k.screen()))
            k.type("", enter=True)
            k.wait_for(PASSWORD_BOX)
            k.type("*", enter=True)
            self.assertEqual(0, k.wait_exit())


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
