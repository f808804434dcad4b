"""The symbol check reads nm's lines, finds each kind of host call under
the names the C library and the C++ runtime give it, and lets through the
device layers, base/local_time's clock and everything that is no host
call."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_symbols  # noqa: E402


def nm_line(archive, member, symbol, kind="U"):
    return "%s:%s:                 %s %s" % (archive, member, kind, symbol)


class Breaches(unittest.TestCase):
    CASES = [
        # layer, object, symbol, expected kind or None
        ("books", "month_journal.cpp.o", "open", "file"),
        ("books", "month_journal.cpp.o", "open64", "file"),
        ("books", "month_journal.cpp.o", "__open_2", "file"),
        ("books", "month_journal.cpp.o", "__read_chk", "file"),
        ("books", "month_journal.cpp.o", "__xstat64", "file"),
        ("ui", "message_box.cpp.o", "unlink", "file"),
        ("menu", "end_of_work.cpp.o", "system", "process"),
        ("printouts", "journal_print.cpp.o", "popen", "process"),
        ("entry", "journal_entry.cpp.o", "posix_spawn", "process"),
        ("screen", "console.cpp.o", "clock_gettime", "clock"),
        ("screen", "console.cpp.o", "__clock_gettime64", "clock"),
        ("reports", "year_report.cpp.o",
         "std::filesystem::status(std::filesystem::__cxx11::path const&)",
         "file"),
        ("reports", "month_export.cpp.o",
         "std::basic_ofstream<char, std::char_traits<char> >::"
         "basic_ofstream(char const*, std::_Ios_Openmode)", "file"),
        ("listing", "journal_screen.cpp.o",
         "std::chrono::_V2::system_clock::now()", "clock"),
        ("setup", "cost_centre_setup.cpp.o",
         "std::this_thread::__sleep_for(std::chrono::duration<long, "
         "std::ratio<1l, 1l> >, std::chrono::duration<long, "
         "std::ratio<1l, 1000000000l> >)", "clock"),
        # Within base/ only local_time's object reads the clock.
        ("base", "local_time.cpp.o", "time", None),
        ("base", "time_text.cpp.o", "time", "clock"),
        ("base", "local_time.cpp.o", "open", "file"),
        # The device layers and app/ may.
        ("diskette", "host_diskette.cpp.o", "openat", None),
        ("printer", "command_printer_sink.cpp.o", "posix_spawn", None),
        ("terminal", "curses_backend.cpp.o", "nanosleep", None),
        ("app", "main.cpp.o", "std::chrono::_V2::system_clock::now()", None),
        # No host calls: the program's own functions of such names, the
        # C library's pure ones, durations.
        ("books", "month_journal.cpp.o", "books::MonthJournal::open(int)",
         None),
        ("books", "month_journal.cpp.o", "diskette::DataDiskette::"
         "openRecordFile(int, std::basic_string_view<char, "
         "std::char_traits<char> >, diskette::RecordAccess)", None),
        ("base", "cp437.cpp.o", "memcpy", None),
        ("base", "cp437.cpp.o", "__memcpy_chk", None),
        ("base", "local_time.cpp.o", "localtime_r", None),
        ("screen", "console.cpp.o", "std::chrono::duration<long, "
         "std::ratio<1l, 1000000l> >::count() const", None),
    ]

    def test_each_symbol(self):
        for layer, member, symbol, kind in self.CASES:
            with self.subTest(layer=layer, member=member, symbol=symbol):
                output = nm_line("/b/lib%s.a" % layer, member, symbol)
                found = check_symbols.breaches(layer, output + "\n")
                if kind is None:
                    self.assertEqual([], found)
                else:
                    self.assertEqual(
                        [("lib%s.a" % layer, member, symbol, kind)], found)

    def test_a_weak_reference_is_a_call_too(self):
        output = nm_line("/b/libbooks.a", "vat.cpp.o", "fork", "w")
        self.assertEqual([("libbooks.a", "vat.cpp.o", "fork", "process")],
                         check_symbols.breaches("books", output))

    def test_only_undefined_symbols_count(self):
        # nm -u lists only those; a defined "open" of one's own (T) or an
        # archive's member heading is none of them.
        output = "\n".join([
            "/b/libbooks.a:vat.cpp.o:0000000000000000 T open",
            "",
            nm_line("/b/libbooks.a", "vat.cpp.o", "memset"),
        ])
        self.assertEqual([], check_symbols.breaches("books", output))


if __name__ == "__main__":
    unittest.main()
