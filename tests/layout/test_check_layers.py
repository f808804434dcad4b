"""The layer check finds each kind of breach and passes the forms that are
allowed (the same text in a comment, a string, a member call, a test)."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402


class Breaches(unittest.TestCase):
    CASES = [
        # folder, line, expected rule or None
        ("books", "#include <curses.h>", "curses outside terminal/"),
        ("screen", "#include <ncursesw/curses.h>", "curses outside terminal/"),
        ("screen", "#include <ncurses.h>", "curses outside terminal/"),
        ("terminal", "#include <curses.h>", None),
        ("books", "#include <fstream>", "file system"),
        ("ui", "#include <unistd.h>", "file system"),
        ("menu", "  ::rename(a, b);", "file system"),
        ("entry", "  namespace fs = std::filesystem;", "file system"),
        ("base", "  std::ifstream in(path);", "file system"),
        ("books", "  std::fopen(path, \"r\");", "file system"),
        ("app", "#include <fstream>", None),
        ("diskette", "  ::fsync(fd);", None),
        ("printer", "  ::posix_spawn(&pid, sh, 0, 0, argv, env);", None),
        ("books", "  journal.open(3);", None),
        ("books", "  text.erase(std::remove(b, e, '.'), e);", None),
        ("books", "  // ::rename(a, b) would lose the old file", None),
        ("books", "  const char* k = \"::open(\";", None),
        ("books", "#include \"../ui/run_state.h\"", "climbs out"),
        (None, "#include \"../src/ui/run_state.h\"", "climbs out"),
        (None, "#include <fstream>", None),
    ]

    def test_each_line(self):
        for folder, line, rule in self.CASES:
            with self.subTest(folder=folder, line=line):
                found = check_layers.breaches("x.cpp", folder, line + "\n")
                if rule is None:
                    self.assertEqual([], found)
                else:
                    self.assertEqual(1, len(found), found)
                    self.assertIn(rule, found[0][1])

    def test_block_comment_spans_lines(self):
        text = "/* an old way:\n  ::unlink(path);\n*/\nint x;\n"
        self.assertEqual([], check_layers.breaches("x.cpp", "books", text))


if __name__ == "__main__":
    unittest.main()
