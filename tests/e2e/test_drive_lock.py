"""One screen program per drive, always: the lock holds on the directory
that the program actually uses, each time it uses it again. Three ways a
second program used to get onto the same drive: the drive directory
appeared only after the first program had started, a file system was
mounted over the path, and the diskette change put a fresh, unlocked
directory in place. The program that finds its drive held shows the
message box and goes back to the main menu without writing anything. The
report commands only read, and run beside a program that holds the
drive."""

import os
import subprocess
import sys

import kb
import month_file

HELD = "DISKETTE WIRD VON EINEM ANDEREN PROGRAMM BENUTZT"
# 8000 counts of 300 us: the message stays 2.4 s, long enough to see.
PAUSE_US = 300


def refused_then_menu(k):
    """Journal entry for March: refused with the message, then the menu."""
    k.choose_month("2", "3")
    rows = k.wait_for(HELD, row=15)
    assert rows[14].index(HELD) == 15, rows[14]
    assert "Alles richtig" not in "\n".join(k.screen())
    k.wait_gone(HELD)
    k.wait_for(kb.MENU)


def entry_opens(k):
    k.choose_month("2", "3")
    k.wait_for("Alles richtig (J/N)", row=23)


def second_program(binary, drive):
    """A second program on `drive`, logged in at the main menu."""
    second = kb.Kassabuch(binary, pause_count_us=PAUSE_US, drive=drive)
    second.start()
    second.log_in()
    return second


def drive_appears_after_start(binary):
    with kb.Kassabuch(binary, pause_count_us=PAUSE_US) as first:
        os.rmdir(first.drive)
        first.start()
        first.log_in()
        os.mkdir(first.drive)
        with second_program(binary, first.drive) as second:
            refused_then_menu(first)
            assert os.listdir(first.drive) == [], os.listdir(first.drive)
            second.type("0")
            assert second.wait_exit(timeout=30) == 0
        # Free again: the first program takes the drive and works on.
        entry_opens(first)


def mounted_over(binary):
    with kb.Kassabuch(binary, pause_count_us=PAUSE_US) as first:
        first.start()
        first.log_in()
        mount = subprocess.run(
            ["mount", "-t", "tmpfs", "-o", "size=1m,mode=0700", "tmpfs",
             first.drive], capture_output=True)
        if mount.returncode != 0:
            print("skipped the mounted drive: no mount rights (%s)"
                  % mount.stderr.decode().strip())
            return
        try:
            with second_program(binary, first.drive) as second:
                refused_then_menu(first)
                second.type("0")
                assert second.wait_exit(timeout=30) == 0
            first.type("0")
            assert first.wait_exit(timeout=30) == 0
        finally:
            subprocess.run(["umount", "-l", first.drive])


def after_the_diskette_change(binary):
    with kb.Kassabuch(binary, pause_count_us=PAUSE_US) as first:
        booking = month_file.booking("1", "", "Miete", "E", 1, "0", 0)
        month_file.write_month(first.drive, "MAI", [booking] * 6393)
        first.start()
        first.log_in()
        first.choose_month("2", "5")
        first.wait_for("Alles richtig (J/N)", row=23)
        for answer in ("31", "X1", "50", "0", "", "A", "Porto", "", "", "J"):
            first.type(answer, enter=True)
        first.wait_for("D a t e n d i s k e t t e  i s t  v o l l", row=3)
        os.rename(first.drive, first.drive + "-voll")
        os.mkdir(first.drive)
        first.type("", enter=True)
        first.wait_for(kb.MENU)
        assert os.path.exists(os.path.join(first.drive, "MAI"))
        # The fresh diskette is the first program's now.
        with kb.Kassabuch(binary, drive=first.drive) as second:
            second.start()
            assert second.wait_exit(timeout=30) == 6, second.screen()
        # A report reads it all the same.
        report = first.run_command("export", "--month", "5", "--year", "2026")
        assert report.returncode == 0, report.stderr
        rows = report.stdout.decode("utf-8").split("\r\n")
        assert rows[1].startswith("2;") and "übertrag - Disk" in rows[1], rows


def main(binary):
    drive_appears_after_start(binary)
    mounted_over(binary)
    after_the_diskette_change(binary)


if __name__ == "__main__":
    main(sys.argv[1])
