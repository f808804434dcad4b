"""A drive directory that is missing is a drive without a diskette: the
dialogue that reaches for it shows the drive message for its pause, and
the main menu comes back, drawn afresh."""

import os
import shutil
import sys

import kb

DRIVE_MESSAGE = "DISKETTE NICHT RICHTIG IM LAUFWERK"


def main(binary):
    # 7000 counts of 300 us: the message stays 2.1 s, long enough to see.
    with kb.Kassabuch(binary, pause_count_us=300) as k:
        shutil.rmtree(k.drive)
        k.start()
        k.log_in()
        k.type("3")  # the journal on screen
        k.wait_for("Monat (1-12) eingeben", row=12)
        k.type("3", enter=True)
        rows = k.wait_for(DRIVE_MESSAGE, row=15)
        assert rows[14].index(DRIVE_MESSAGE) == 22, rows[14]
        k.wait_gone(DRIVE_MESSAGE)
        k.wait_for("Zahl eingeben")
        k.wait_for("Journaleingabe")
        # The program never makes the drive directory itself.
        assert not os.path.exists(k.drive)
        # Still alive and taking choices: 0 ends the work normally.
        k.type("0")
        assert k.wait_exit(timeout=30) == 0


if __name__ == "__main__":
    main(sys.argv[1])
