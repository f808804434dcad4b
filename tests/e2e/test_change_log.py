"""The change log from end to end: one receipt of March is booked in the
terminal on a drive without a log. The drive then holds A:PROTOKOL with a
begin entry (chained from zeros, naming the month file as entry found
it) and the booking's entry, chained to it, whose digest is that of the
128 bytes record 2 of the month file holds. `check` then finds nothing
and names the last entry's digest, the one the README's command gives
for that line; a letter of the booking's text changed in the file, the
header left alone, is named by `check` with its record."""

import os
import re
import subprocess
import sys

import kb
import log_entries


def main(binary):
    with kb.Kassabuch(binary) as k:
        k.start()
        k.log_in()
        k.choose_month("2", "3")
        k.wait_for("Alles richtig (J/N)", row=23)
        for answer in ("15", "B1", "110", "1", "", "E", "Miete", "G", "J"):
            k.type(answer, enter=True)
        k.wait_for("110.00", row=9)
        k.type("E", enter=True)
        k.wait_for(kb.MENU)

        with open(os.path.join(k.drive, "MÄRZ"), "rb") as f:
            month = f.read()
        lines = log_entries.lines(k.drive)
        assert len(lines) == 2, lines
        begin, booking = (log_entries.entry(line) for line in lines)
        assert lines[0].startswith("1 ") and lines[1].startswith("2 "), lines
        assert begin[0] == "begin", lines
        assert begin[1]["from"] == "0" * 64, lines
        assert begin[1]["prev"] == "0" * 64, lines
        assert "m03" in begin[1], lines
        assert booking[0] == "booking", lines
        assert booking[1]["prev"] == log_entries.digest(lines[0]), lines
        expected = {"month": "03", "record": "2", "next": "3",
                    "receipts": "110", "expenditures": "0",
                    "sha256": log_entries.sha256(month[128:256])}
        for key, value in expected.items():
            assert booking[1][key] == value, (key, lines[1])

        clean = k.run_command("check")
        assert clean.returncode == 0, clean
        last = re.search(r"Letzter Protokolleintrag: Nr\. 2 vom .*, "
                         r"SHA-256 ([0-9a-f]{64})\n", clean.stdout.decode())
        assert last, clean.stdout
        # As the README has the owner compare a digest noted earlier.
        line = subprocess.run(
            "grep -a '^2 ' PROTOKOL | tr -d '\\r\\n' | sha256sum",
            shell=True, cwd=k.drive, capture_output=True, text=True,
            check=True).stdout.split()[0]
        assert line == last.group(1), (line, clean.stdout)

        text = 128 + 8
        assert month[text:text + 5] == b"Miete", month[128:256]
        with open(os.path.join(k.drive, "MÄRZ"), "r+b") as f:
            f.seek(text)
            f.write(b"Miede")
        tampered = k.run_command("check")
        assert tampered.returncode == 1, tampered
        assert "MÄRZ, Satz 2: " in tampered.stdout.decode(), tampered.stdout


if __name__ == "__main__":
    main(sys.argv[1])
