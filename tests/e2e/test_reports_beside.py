"""The report commands beside the screen program on the same drive: while
it waits at its password screen, at its main menu and in the middle of
journal entry, export, vat, print, check and year run to the end (exit
status 0), see every booking the screen has stored and write nothing on
the drive. A second screen program on that drive is still refused with
exit status 6."""

import os
import sys
import time

import kb
import month_file

MARCH = "MÄRZ"


def fill_drive(k):
    month_file.write_month(k.drive, MARCH, [
        month_file.booking("1", "11", "Losung", "E", 110, "1", 10),
        month_file.booking("2", "12", "Losung", "E", 240, "2", 40),
    ], centres=1, counted=True)
    month_file.write_centres(k.drive, ["BÜRO"])


def snapshot(k):
    """Every file of the drive: its bytes and its time of change."""
    state = {}
    for name in os.listdir(k.drive):
        path = os.path.join(k.drive, name)
        with open(path, "rb") as f:
            state[name] = (os.stat(path).st_mtime_ns, f.read())
    return state


def export_rows(k):
    result = k.run_command("export", "--month", "3", "--year", "2026")
    assert result.returncode == 0, result.stderr
    return result.stdout.decode("utf-8").split("\r\n")[1:-1]


def every_report_runs(k, bookings):
    """Each report command reads the month beside the screen program and
    leaves the drive as it was."""
    before = snapshot(k)
    rows = export_rows(k)
    assert len(rows) == bookings, rows
    for command in (["vat", "--month", "3"],
                    ["print", "journal", "--month", "3"],
                    ["check", "--month", "3"],
                    ["year", "--year", "2026"]):
        result = k.run_command(*command)
        assert result.returncode == 0, (command, result.stderr, result.stdout)
    check = k.run_command("check").stdout.decode("utf-8")
    assert "MÄRZ mit %d Buchungen; nichts gefunden." % bookings in check, check
    assert snapshot(k) == before
    return rows


def header_counts(k, bookings):
    with open(os.path.join(k.drive, MARCH), "rb") as f:
        return f.read(8) == month_file.mbf(bookings + 2)


def wait_until_stored(k, bookings, timeout=15):
    deadline = time.monotonic() + timeout
    while not header_counts(k, bookings):
        if time.monotonic() > deadline:
            raise kb.Timeout("the booking was not stored:\n" +
                             "\n".join(k.screen()))
        time.sleep(0.05)


def main(binary):
    with kb.Kassabuch(binary) as k:
        fill_drive(k)
        k.start()
        k.wait_for("PAßWORT")
        assert len(export_rows(k)) == 2
        k.log_in()
        every_report_runs(k, 2)

        # Journal entry of March open, a booking stored, the next one's
        # date asked: the screen program has the month open for writing.
        k.choose_month("2", "3")
        k.wait_for("Alles richtig (J/N)", row=23)
        for answer in ("15", "B3", "330", "1", "", "E", "Miete", "G", "J"):
            k.type(answer, enter=True)
        wait_until_stored(k, 3)
        rows = every_report_runs(k, 3)
        assert rows[2].startswith("4;15;2026-03-15;B3;Miete;E;330;1;30;"), rows

        # The drive is still the screen program's alone.
        with kb.Kassabuch(binary, drive=k.drive) as second:
            second.start()
            assert second.wait_exit(timeout=30) == 6, second.screen()

        k.type("E", enter=True)
        k.wait_for(kb.MENU)
        k.type("0")
        assert k.wait_exit(timeout=30) == 0


if __name__ == "__main__":
    main(sys.argv[1])
