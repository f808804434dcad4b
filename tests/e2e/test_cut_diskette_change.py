"""A diskette change cut short is finished: May is full, journal entry
asks for a fresh diskette and keeps a note of the change in
$XDG_DATA_HOME/kassabuch/notes/ (outside drive A:). The fresh directory
is moved into place holding only the empty month file that the look for
bookings leaves, and the program is killed with SIGKILL. Started again,
journal entry of May writes the carry-over and the cost centres from the
note, says so on row 24 and drops the note; the full directory is left
as it was but for its change log, which ends in the change, and the fresh
diskette's log begins by naming that entry."""

import os
import signal
import sys
import time

import kb
import log_entries
import month_file

NOTES = os.path.join("kassabuch", "notes")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def files_of(directory):
    return {name: read(os.path.join(directory, name))
            for name in os.listdir(directory)}


def full_may(k):
    booking = month_file.booking("30.05.", "R1", "Miete", "E", 1, "0", 0)
    with open(os.path.join(k.drive, "MAI"), "wb") as f:
        f.write(month_file.header(6396, 1000, 400, centres=1) +
                booking * 6394)
    centres = {"AUFZÄHL": b" 1 \r\n", "KURZ": b"MIETE\r\n",
               "AUFTEIL": b"Miete\r\nPacht\r\n\r\n"}
    for name, data in centres.items():
        with open(os.path.join(k.drive, name), "wb") as f:
            f.write(data)
    return centres


def open_may(k):
    k.choose_month("2", "5")


def killed(k):
    pid = k.program_pid()
    os.kill(pid, signal.SIGKILL)
    deadline = time.monotonic() + 15
    while os.path.exists("/proc/%d" % pid):
        with open("/proc/%d/stat" % pid) as f:
            if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                break
        assert time.monotonic() < deadline, "survived SIGKILL"
        time.sleep(0.05)
    k.tmux("kill-server", check=False)
    k.started = False


def main(binary):
    with kb.Kassabuch(binary) as k:
        centres = full_may(k)
        full_files = files_of(k.drive)
        notes = os.path.join(k.env["XDG_DATA_HOME"], NOTES)
        k.start()
        k.log_in()
        open_may(k)
        k.wait_for("D a t e n d i s k e t t e  i s t  v o l l", row=3)
        kept = os.listdir(notes)
        assert len(kept) == 1 and kept[0].startswith("diskette-change-05."), \
            kept
        assert oct(os.stat(notes).st_mode & 0o777) == "0o700"

        full = k.drive + "-voll"
        os.rename(k.drive, full)
        os.mkdir(k.drive)
        open(os.path.join(k.drive, "MAI"), "wb").close()
        killed(k)

        k.socket += "-again"
        k.start()
        k.log_in()
        open_may(k)
        rows = k.wait_for("nachträglich abgeschlossen", row=24)
        assert rows[23].rstrip() == (
            "Diskettenwechsel für MAI nachträglich abgeschlossen "
            "(Übertrag, Verteiler)"), rows[23]
        assert "1 MIETE" in rows[3], rows[3]
        k.type("E", enter=True)
        k.wait_for(kb.MENU)

        carried = month_file.booking("30.05.", "übern", "übertrag - Disk",
                                     "E", 600, "0", 0, "* ")
        carried = carried[:50] + bytes(5) + carried[55:]
        expected = dict(centres)
        expected["MAI"] = month_file.header(3, 1000, 400, centres=1) + carried
        fresh = files_of(k.drive)
        fresh.pop("PROTOKOL")
        assert fresh == expected, {n: d[:160] for n, d in fresh.items()}
        full_now = files_of(full)
        full_now.pop("PROTOKOL")
        assert full_now == full_files
        assert os.listdir(notes) == []

        full_log = log_entries.lines(full)
        assert log_entries.entry(full_log[-1])[0] == "change", full_log
        fresh_log = log_entries.lines(k.drive)
        event, values = log_entries.entry(fresh_log[0])
        assert event == "begin", fresh_log
        assert values["from"] == log_entries.digest(full_log[-1]), fresh_log
        event, values = log_entries.entry(fresh_log[-1])
        assert event == "carry", fresh_log
        assert values["sha256"] == log_entries.sha256(carried), fresh_log


if __name__ == "__main__":
    main(sys.argv[1])
