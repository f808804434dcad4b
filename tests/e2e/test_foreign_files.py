"""Nothing the program did not write is taken over or written through.
Where the month file of March should be, each of these is reported as
"DATEI MÄRZ IST BESCHÄDIGT" and left exactly as it was: ten megabytes of
other data with a zero at byte 7 (read as "no bookings" and overwritten
before), a header counting bookings the file does not hold, a directory
and a FIFO ("UNERWARTETER FEHLER NR. 57" before), a symbolic link to a program
elsewhere on the machine and a hard link to a file outside the drive
(both got their first bytes overwritten by a booking). Then the cost
centres are saved with links planted at the temporary names that saves
used to write through; the files outside stay as they were."""

import os
import stat
import sys

import kb
import month_file

DAMAGED = "DATEI MÄRZ IST BESCHÄDIGT"
PAUSE_US = 150


def other_data():
    data = bytearray(os.urandom(10 * 1024 * 1024))
    data[7] = 0
    return bytes(data)


def plant_bytes(data):
    def plant(k, march):
        with open(march, "wb") as f:
            f.write(data)
    return plant


def plant_directory(k, march):
    os.mkdir(march)


def plant_fifo(k, march):
    os.mkfifo(march)


def plant_symlink(k, march):
    os.symlink(k.path("program"), march)


def plant_hard_link(k, march):
    os.link(k.path("outside"), march)


# Journal entry (2) writes the month, the journal on screen (3) reads it;
# a hard link is only refused for writing, reading through it is harmless.
CASES = [
    ("other data with a zero at byte 7", plant_bytes(other_data()), "23"),
    ("bookings the file does not hold",
     plant_bytes(month_file.header(9) + b"\x00" * 128 + b"tail"), "23"),
    ("a directory", plant_directory, "23"),
    ("a FIFO", plant_fifo, "23"),
    ("a link to a program", plant_symlink, "23"),
    ("a hard link to a file outside", plant_hard_link, "2"),
]


def snapshot(path):
    """What is at `path`, without following a link."""
    st = os.lstat(path)
    if stat.S_ISREG(st.st_mode):
        with open(path, "rb") as f:
            return ("file", st.st_mode, f.read())
    if stat.S_ISLNK(st.st_mode):
        return ("link", os.readlink(path))
    return ("other", stat.S_IFMT(st.st_mode))


def outside_files(k):
    with open(k.path("program"), "wb") as f:
        f.write(b"\x7fELF" + bytes(300))
    os.chmod(k.path("program"), 0o755)
    # An empty month to the old program, so it would book into it.
    with open(k.path("outside"), "wb") as f:
        f.write(bytes(128))
    os.chmod(k.path("outside"), 0o644)
    return {name: snapshot(k.path(name)) for name in ("program", "outside")}


def remove(path):
    if os.path.isdir(path) and not os.path.islink(path):
        os.rmdir(path)
    elif os.path.lexists(path):
        os.unlink(path)


def foreign_months(k, outside):
    march = os.path.join(k.drive, "MÄRZ")
    for what, plant, choices in CASES:
        remove(march)
        plant(k, march)
        before = snapshot(march)
        for choice in choices:
            k.type(choice)
            k.wait_for("Monat (1-12) eingeben", row=12)
            k.type("3", enter=True)
            rows = k.wait_for(DAMAGED, row=15)
            assert "Alles richtig" not in "\n".join(rows), (what, rows)
            k.wait_gone(DAMAGED)
            k.wait_for(kb.MENU)
        assert snapshot(march) == before, what
        assert sorted(os.listdir(k.drive)) == ["MÄRZ"], (what,
                                                      os.listdir(k.drive))
        for name, shot in outside.items():
            assert snapshot(k.path(name)) == shot, (what, name)
    remove(march)


def planted_temporary_links(k, outside):
    os.link(k.path("outside"), os.path.join(k.drive, ".AUFZÄHL.kbtmp"))
    os.symlink(k.path("program"), os.path.join(k.drive, ".AUFTEIL.kbtmp"))
    os.link(k.path("outside"), os.path.join(k.drive, ".KURZ.kbtmp"))
    k.type("1")
    k.wait_for("Aufteilung der Betriebausgaben", row=3)
    for answer in ("Miete", "", "", "*"):
        k.type(answer, enter=True)
    k.wait_for("Alles richtig      (J/N)", row=22)
    k.type("J", enter=True)
    k.wait_for("Aufzeichnen         (J/N)", row=22)
    k.type("J", enter=True)
    k.wait_for("Kostenstelle 1 ", row=10)
    k.type("MIETE", enter=True)
    k.wait_for(kb.MENU)
    for name, shot in outside.items():
        assert snapshot(k.path(name)) == shot, name
    assert sorted(os.listdir(k.drive)) == ["AUFTEIL", "AUFZÄHL", "KURZ",
                                           "PROTOKOL"], os.listdir(k.drive)
    with open(os.path.join(k.drive, "AUFZÄHL"), "rb") as f:
        assert f.read() == b" 1 \r\n"
    for name in ("AUFTEIL", "AUFZÄHL", "KURZ", "PROTOKOL"):
        mode = stat.S_IMODE(os.stat(os.path.join(k.drive, name)).st_mode)
        assert mode == 0o600, (name, oct(mode))


def main(binary):
    with kb.Kassabuch(binary, pause_count_us=PAUSE_US) as k:
        outside = outside_files(k)
        k.start()
        k.log_in()
        foreign_months(k, outside)
        planted_temporary_links(k, outside)
        k.type("0")
        assert k.wait_exit(timeout=30) == 0


if __name__ == "__main__":
    main(sys.argv[1])
