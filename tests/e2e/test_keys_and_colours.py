"""Keys the terminal description does not list, and NO_COLOR, on the real
binary under xterm-256color.

A booking text is typed around keypad 5 without NumLock (ESC [ E), F13
(ESC [ 25~, sent in two writes), ESC [ G, an unknown ESC O letter, a
Ctrl-modified cursor key and a lone Escape; the screen and the month file
hold the letters alone. Then the password screen is drawn with NO_COLOR=1
(no colour, bold where the colour is bright), with NO_COLOR empty and
without it (the 16 colours).

    python3 test_keys_and_colours.py path/to/kassabuch
"""

import os
import re
import sys
import time
import unittest

import kb

BINARY = None
TERM = "xterm-256color"
SGR = re.compile(r"\x1b\[([0-9;]*)m")


def hex_keys(k, data):
    """Sends `data` (bytes) to the pane as one write."""
    k.tmux("send-keys", "-H", *("%02x" % b for b in data))


def sgr_codes(k):
    """Every parameter of every SGR sequence on the pane, in order."""
    codes = []
    for match in SGR.finditer(k.screen_escapes()):
        codes += [int(c) if c else 0 for c in match.group(1).split(";")]
    return codes


def colour_codes(codes):
    """The codes that choose a colour (39 and 49, the terminal's own
    colours, are how tmux ends every attribute)."""
    return [c for c in codes
            if (30 <= c <= 48 or 90 <= c <= 107) and c not in (39, 49)]


class ControlSequences(unittest.TestCase):
    def test_unknown_sequences_type_nothing_into_a_booking_text(self):
        with kb.Kassabuch(BINARY) as k:
            k.env["TERM"] = TERM
            k.start()
            k.log_in()
            k.choose_month("2", "3")
            k.wait_for("Alles richtig (J/N)", row=23)
            for answer in ("15", "B1", "110", "1", "", "E"):
                k.type(answer, enter=True)
            # The text field: each piece of text is seen before the next
            # sequence goes out, so none of them can arrive as Alt and a
            # letter.
            k.type("Ka")
            hex_keys(k, b"\x1b[E")           # keypad 5 without NumLock
            k.type("s")
            hex_keys(k, b"\x1b[2")           # F13, split over two writes
            hex_keys(k, b"5~")
            k.type("s")
            hex_keys(k, b"\x1b[G")
            hex_keys(k, b"\x1bOZ")           # an unknown SS3 letter
            hex_keys(k, b"\x1b[1;5D")        # Ctrl-Left
            k.type("e")
            hex_keys(k, b"\x1b")             # Escape, alone
            time.sleep(0.3)
            k.type("_1")
            rows = k.wait_for("Kasse_1", row=20)
            self.assertEqual("Text               Kasse_1", rows[19].rstrip())
            k.type("", enter=True)
            for answer in ("G", "J"):
                k.type(answer, enter=True)
            k.wait_for("110.00", row=9)
            k.type("E", enter=True)
            k.wait_for(kb.MENU)
            with open(os.path.join(k.drive, "MÄRZ"), "rb") as f:
                data = f.read()
            self.assertEqual(b"Kasse_1        ", data[128 + 8:128 + 23])
            k.type("0")
            self.assertEqual(0, k.wait_exit())


class NoColor(unittest.TestCase):
    def password_screen_codes(self, no_color):
        with kb.Kassabuch(BINARY) as k:
            k.env["TERM"] = TERM
            if no_color is not None:
                k.env["NO_COLOR"] = no_color
            k.start()
            k.wait_for("Geben Sie Ihr Paßwort ein:", row=20)
            return sgr_codes(k)

    def test_no_color_draws_as_a_terminal_without_colour(self):
        codes = self.password_screen_codes("1")
        self.assertEqual([], colour_codes(codes))
        # The password box's bright yellow is bold.
        self.assertIn(1, codes)

    def test_empty_or_missing_no_color_keeps_the_colours(self):
        for no_color in (None, ""):
            with self.subTest(no_color=no_color):
                codes = self.password_screen_codes(no_color)
                # Bright yellow on red, the password box: tmux writes
                # colour 11 as 93.
                self.assertIn([93, 41], [codes[i:i + 2]
                                         for i in range(len(codes))])
                self.assertNotIn(1, codes)


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
