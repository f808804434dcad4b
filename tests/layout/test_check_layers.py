"""The layer check finds each kind of breach and passes the forms that are
allowed (the same text in a comment, a string, a member call, a test)."""

import os
import sys
import tempfile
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
        # The C library's calls by their bare name, not only with "::".
        ("books", "  int fd = open(path, O_RDONLY);", "file system"),
        ("books", "  return open(path, 0);", "file system"),
        ("ui", "  if (FILE* f = fopen(path, \"r\")) {", "file system"),
        ("printouts", "  FILE* job = popen(command, \"w\");", "file system"),
        ("setup", "  unlink(path);", "file system"),
        ("menu", "  std::system(command);", "file system"),
        ("entry", "  ::system(command);", "file system"),
        ("listing", "  system(command);", "file system"),
        ("printer", "  FILE* job = popen(command, \"w\");", None),
        ("books", "  journal->open(3);", None),
        ("books", "  books::open(3);", None),
        ("books", "  void open(int fileNumber);", None),
        ("books", "  bool isOpen(int fileNumber);", None),
        # The clock.
        ("books", "  std::time_t now = std::time(nullptr);", "the clock"),
        ("ui", "  time_t now = time(nullptr);", "the clock"),
        ("screen", "  auto t = std::chrono::system_clock::now();", "the clock"),
        ("entry", "  using Clock = std::chrono::steady_clock;", "the clock"),
        ("base", "  return ::time(nullptr);", "the clock"),
        ("printer", "  time_t now = ::time(nullptr);", None),
        ("app", "  auto t = std::chrono::system_clock::now();", None),
        ("books", "  base::LocalTime time(2026, 3);", None),
        ("books", "  draft.time();", None),
        ("books", "  std::time_t stamp = 0;", None),
        ("books", "#include \"../ui/run_state.h\"", "climbs out"),
        (None, "#include \"../src/ui/run_state.h\"", "climbs out"),
        ("books", "#include \"/work/src/ui/run_state.h\"", "from the root"),
        (None, "#include </usr/include/fcntl.h>", "from the root"),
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

    def test_shared_device_headers_keep_the_host_in_their_sources(self):
        for path, line, breach in [
                ("src/diskette/drive_directory.h", "#include <fcntl.h>", True),
                ("src/printer/printer_sink.h", "#include <unistd.h>", True),
                ("src/diskette/host_calls.h", "#include <sys/types.h>", False),
                ("src/diskette/drive_directory.cpp", "#include <fcntl.h>",
                 False),
                ("src/terminal/curses_backend.h", "#include <unistd.h>",
                 False)]:
            with self.subTest(path=path, line=line):
                folder = path.split("/")[1]
                found = check_layers.breaches(path, folder, line + "\n")
                self.assertEqual(breach, any("hands the file system" in rule
                                             for _, rule in found), found)

    def test_local_time_alone_of_base_reads_the_clock(self):
        line = "  time_t now = ::time(nullptr);\n"
        self.assertEqual([], check_layers.breaches("src/base/local_time.cpp",
                                                   "base", line))
        found = check_layers.breaches("src/base/time_text.cpp", "base", line)
        self.assertEqual(1, len(found), found)


class ReachedHeaders(unittest.TestCase):
    """A header of a device layer hands its system headers on to every
    folder that includes it; the include roots let that through."""

    TREE = {
        "src/diskette/host_calls.h": "#include <sys/types.h>\n",
        "src/diskette/data_diskette.h":
            "#include \"diskette/host_calls.h\"\n",
        "src/diskette/host_names.h": "#include <string>\n",
        "src/books/month_journal.cpp":
            "#include \"books/month_journal.h\"\n"
            "#include \"diskette/data_diskette.h\"\n"
            "#include \"diskette/host_names.h\"\n",
        # Two headers that include each other.
        "src/books/month_journal.h": "#include \"books/vat.h\"\n",
        "src/books/vat.h": "#include \"books/month_journal.h\"\n",
        "src/app/main.cpp": "#include \"diskette/data_diskette.h\"\n"
                            "#include \"terminal/curses_backend.h\"\n",
        "src/terminal/curses_backend.h": "// <curses.h> only in the .cpp\n",
        "src/terminal/glyphs.h": "#include <ncursesw/curses.h>\n",
        "src/terminal/glyphs.cpp": "#include \"terminal/glyphs.h\"\n",
    }

    def check(self, changes):
        with tempfile.TemporaryDirectory() as root:
            for path, text in dict(self.TREE, **changes).items():
                os.makedirs(os.path.join(root, os.path.dirname(path)),
                            exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            return check_layers.check(root)

    def test_a_host_header_reached_through_another_layers_header(self):
        self.assertEqual(
            ["src/books/month_journal.cpp:2: file system or process outside "
             "diskette/, printer/, terminal/, app/: <sys/types.h> through "
             "diskette/host_calls.h"], self.check({}))

    def test_curses_reached_outside_terminal(self):
        found = self.check({
            "src/books/month_journal.cpp": "#include <string>\n",
            "src/terminal/curses_backend.h": "#include \"terminal/glyphs.h\"\n",
        })
        self.assertEqual(["src/app/main.cpp:2: curses outside terminal/: "
                          "<ncursesw/curses.h> through terminal/glyphs.h"],
                         found)

    def test_a_header_that_breaks_the_rule_itself_is_reported_once(self):
        found = self.check({"src/books/vat.h": "#include <unistd.h>\n"})
        # vat.h itself, and the diskette/ header as before; month_journal.cpp
        # reaching vat.h is no second breach.
        self.assertEqual(["src/books/vat.h:1", "src/books/month_journal.cpp:2"],
                         [line.split(": ")[0] for line in found])


if __name__ == "__main__":
    unittest.main()
