"""Plain messages for what can happen to a drive. A full drive (a small
tmpfs, filled up) refuses a booking with "DATENDISKETTE IST VOLL" for a
pause of 8000 counts, then the main menu, and the month file keeps
exactly what it held; it used to say "UNERWARTETER FEHLER NR. 61". A
drive_a of /proc, which is no directory of files, is a drive that is not
ready."""

import os
import subprocess
import sys
import time

import kb
import month_file

FULL = "DATENDISKETTE IST VOLL"
NOT_READY = "DISKETTE NICHT RICHTIG IM LAUFWERK"
PAUSE_US = 200


def fill(drive):
    """Takes every free block of the drive's file system."""
    with open(os.path.join(drive, "FILLER"), "wb", buffering=0) as f:
        try:
            while True:
                f.write(bytes(4096))
                f.flush()
        except OSError:
            pass


def full_drive(binary):
    with kb.Kassabuch(binary, pause_count_us=PAUSE_US) as k:
        mount = subprocess.run(
            ["mount", "-t", "tmpfs", "-o", "size=256k,mode=0700", "tmpfs",
             k.drive], capture_output=True)
        if mount.returncode != 0:
            print("skipped the full drive: no mount rights (%s); the message "
                  "is checked on the in-memory drive" %
                  mount.stderr.decode().strip())
            return
        try:
            # 31 bookings fill the month file's first 4 KiB page exactly, so
            # the next booking needs a block the drive no longer has.
            booking = month_file.booking("1", "", "Miete", "E", 1, "0", 0)
            month_file.write_month(k.drive, "MÄRZ", [booking] * 31)
            march = os.path.join(k.drive, "MÄRZ")
            with open(march, "rb") as f:
                before = f.read()
            k.start()
            k.log_in()
            fill(k.drive)
            k.choose_month("2", "3")
            k.wait_for("Alles richtig (J/N)", row=23)
            for answer in ("2", "B9", "75", "0", "", "E", "Kasse", "", "J"):
                k.type(answer, enter=True)
            rows = k.wait_for(FULL, row=15)
            shown = time.monotonic()
            assert rows[14].index(FULL) == 27, rows[14]
            k.wait_gone(FULL)
            # 8000 counts of 200 us.
            assert time.monotonic() - shown > 1.0
            k.wait_for(kb.MENU)
            with open(march, "rb") as f:
                assert f.read() == before
            k.type("0")
            assert k.wait_exit(timeout=30) == 0
        finally:
            k.close()
            subprocess.run(["umount", "-l", k.drive])


def proc_as_drive(binary):
    with kb.Kassabuch(binary, pause_count_us=PAUSE_US) as k:
        with open(k.config, "a", encoding="utf-8") as f:
            f.write("drive_a = /proc\n")
        k.start()
        k.log_in()
        k.choose_month("2", "3")
        k.wait_for(NOT_READY, row=15)
        k.wait_for(kb.MENU)
        k.type("0")
        assert k.wait_exit(timeout=30) == 0


def main(binary):
    full_drive(binary)
    proc_as_drive(binary)


if __name__ == "__main__":
    main(sys.argv[1])
