"""A deleted month is moved, not destroyed: menu choice 6 with the answer
JA takes March off the drive into
$XDG_DATA_HOME/kassabuch/deleted/YYYY-MM-DD_HH-MM-SS/, the cost-centre
files copied beside it, and the dialogue is as it always was. Put back
as the README says, the month lists again."""

import os
import re
import shutil
import sys
import time

import kb
import month_file


def main(binary):
    with kb.Kassabuch(binary) as k:
        bookings = [month_file.booking("5", "R1", "Miete", "A", 100, "2",
                                       16.67, " 1", "G")]
        month_file.write_month(k.drive, "MÄRZ", bookings, centres=1)
        month_file.write_centres(k.drive, ["MIETE"])
        drive_files = {}
        for name in os.listdir(k.drive):
            with open(os.path.join(k.drive, name), "rb") as f:
                drive_files[name] = f.read()
        k.start()
        k.log_in()
        before = time.localtime()
        k.type("6")
        k.wait_for("L Ö S C H E N  D E R  D A T E I", row=4)
        k.type("3", enter=True)
        k.wait_for("W A R N U N G", row=10)
        k.type("JA", enter=True)
        k.wait_for(kb.MENU)
        assert "MÄRZ" not in os.listdir(k.drive)

        deleted = os.path.join(k.env["XDG_DATA_HOME"], "kassabuch", "deleted")
        folders = os.listdir(deleted)
        assert len(folders) == 1, folders
        assert re.fullmatch(r"\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d", folders[0])
        assert folders[0] >= time.strftime("%Y-%m-%d_%H-%M-%S", before)
        folder = os.path.join(deleted, folders[0])
        kept = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as f:
                kept[name] = f.read()
        assert kept == drive_files, sorted(kept)
        assert oct(os.stat(deleted).st_mode & 0o777) == "0o700"
        # The cost-centre files stay on the drive as they were.
        for name in ("AUFZÄHL", "AUFTEIL", "KURZ"):
            with open(os.path.join(k.drive, name), "rb") as f:
                assert f.read() == drive_files[name], name

        # Put back as the README says: the month file into the drive.
        shutil.copy2(os.path.join(folder, "MÄRZ"), k.drive)
        k.choose_month("3", "3")
        k.wait_for("Miete")
        k.type("", enter=True)
        k.wait_for(kb.MENU)
        k.type("0")
        assert k.wait_exit(timeout=30) == 0


if __name__ == "__main__":
    main(sys.argv[1])
