"""The month reports as commands of the real binary: the password first
(a wrong one reads nothing and exits 3; at a terminal it is not echoed),
a month exported as csv and for ledger tools, a missing month reported
and never created, a report beside the screen program at its password
screen, and `print journal` sending the very bytes of menu choice 4."""

import os
import shutil
import subprocess
import sys

import kb
import month_file


def fill_drive(k):
    month_file.write_month(k.drive, "MÄRZ", [
        month_file.booking("1", "12", "Kassa; \"Bar\"", "E", 119.99, "2", 20,
                           assignment="G"),
        month_file.booking("02.03.", "A-7", "Büromaterial", "A", 12.345, "2",
                           2.06, " 1"),
        month_file.booking("3", "13", "Storno", "E", -50, "1", -4.55),
        month_file.booking("40", "14", "Porto", "A", 7.5, " ", 1.23, "* "),
    ])
    month_file.write_centres(k.drive, ["BÜRO"])


def wrong_password_reads_nothing(k):
    before = k.drive_state()
    for command in (["export", "--month", "3"], ["vat", "--month", "3"],
                    ["print", "journal", "--month", "3"]):
        result = k.run_command(*command, password="54321")
        assert result.returncode == 3, result
        assert b"wrong password" in result.stderr, result.stderr
        assert result.stdout == b"", result.stdout
    assert k.drive_state() == before
    assert not k.printer_bytes()


def month_exported(k):
    result = k.run_command("export", "--month", "3")
    assert result.returncode == 0, result.stderr
    assert b"no --year given; the dates are in " in result.stderr, result.stderr
    rows = result.stdout.decode("utf-8").split("\r\n")
    assert rows[0].startswith("Satz;Datum;Buchungsdatum;Beleg;Text;"), rows[0]
    year = rows[1].split(";")[2][:4]
    assert rows[1] == ("2;1;%s-03-01;12;\"Kassa; \"\"Bar\"\"\";E;119,99;2;20;"
                       "99,99;G;;" % year), rows
    assert rows[2] == ("3;02.03.;%s-03-02;A-7;Büromaterial;A;12,345;2;2,06;"
                       "10,285;;1;BÜRO" % year), rows
    assert rows[5:] == [""], rows

    result = k.run_command("export", "--month", "3", "--format", "ledger",
                 "--year", "2023")
    assert result.returncode == 0, result.stderr
    assert (b"record 5: the date \"40\" names no day of the month; "
            b"booked on 2023-03-31") in result.stderr, result.stderr
    assert b"no --year given" not in result.stderr, result.stderr
    journal = result.stdout.decode("utf-8")
    assert journal.startswith("commodity 1000.00\n\naccount Kasse\n"), journal
    assert "2023-03-02 * (A-7) Büromaterial\n" in journal, journal
    if shutil.which("hledger"):
        # As the README shows it: the export piped into hledger.
        piped = subprocess.run(
            "echo %s | %s | hledger -f - check --strict" % (
                kb.PASSWORD, k.command("export", "--month", "3", "--format",
                                       "ledger", "--year", "2023")),
            shell=True, capture_output=True, env=k.env, timeout=60)
        assert piped.returncode == 0, piped.stderr

    workbook = os.path.join(k.root, "maerz.xlsx")
    result = k.run_command("export", "--month", "3", "--format", "xlsx",
                 "--year", "2023", "--output", workbook)
    assert result.returncode == 0, result.stderr
    with open(workbook, "rb") as f:
        assert f.read(2) == b"PK"
    if shutil.which("ssconvert"):
        sheet = os.path.join(k.root, "maerz.csv")
        subprocess.run(["ssconvert", "--export-type=Gnumeric_stf:stf_csv",
                        workbook, sheet], check=True, capture_output=True,
                       env=k.env, timeout=120)
        with open(sheet, encoding="utf-8") as f:
            lines = f.read().splitlines()
        assert lines[1].startswith("2,2023/03/01,1,12,"), lines
        assert lines[-1].startswith(",,,,Summe,,"), lines


def missing_month_not_created(k):
    before = k.drive_state()
    result = k.run_command("export", "--month", "4")
    assert result.returncode == 5, result
    assert b"no journal of APRIL" in result.stderr, result.stderr
    assert k.drive_state() == before


def password_not_echoed_at_a_terminal(k):
    out = k.path("export.csv")
    # From a shell, which tells the exit status on the screen.
    k.start(shell=True)
    k.type(k.command("export", "--month", "3", "--output", out) +
           '; echo "st""atus=$?"', enter=True)
    k.wait_for("Password:")
    k.type(kb.PASSWORD, enter=True)
    rows = k.wait_for("status=")
    assert "status=0" in "\n".join(rows), rows
    assert kb.PASSWORD not in "\n".join(rows), rows
    with open(out, encoding="utf-8", newline="") as f:
        assert f.read().count("\r\n") == 5


def beside_the_password_screen(k):
    k.start()
    k.wait_for("PAßWORT")
    result = k.run_command("vat", "--month", "3")
    assert result.returncode == 0, result
    assert "Umsatzsteuer MÄRZ" in result.stdout.decode("utf-8"), result.stdout
    k.type("*", enter=True)
    k.wait_exit(timeout=30)


def print_journal_is_menu_choice_four(k):
    result = k.run_command("print", "journal", "--month", "3", "--first-page", "5")
    assert result.returncode == 0, result.stderr
    command_bytes = k.printer_bytes()
    assert command_bytes and command_bytes.startswith(b"\x0f"), command_bytes
    os.remove(k.printer)

    k.start()
    k.wait_for("PAßWORT")
    k.type(kb.PASSWORD, enter=True)
    k.wait_for("Zahl eingeben")
    k.type("4")
    k.wait_for("Drucker bitte einschalten")
    k.type("", enter=True)
    k.wait_for("Monat (1-12) eingeben")
    k.type("3", enter=True)
    k.wait_for("Nächste Seite")
    k.type("5", enter=True)
    k.wait_for("Zahl eingeben")
    k.type("0")
    k.wait_exit(timeout=30)
    # The dialogue's job, then the closing line of the end of work.
    dialogue_bytes = k.printer_bytes()
    assert dialogue_bytes.startswith(command_bytes), (dialogue_bytes,
                                                      command_bytes)
    assert len(dialogue_bytes) - len(command_bytes) < 8


def main(binary):
    with kb.Kassabuch(binary) as k:
        fill_drive(k)
        wrong_password_reads_nothing(k)
        month_exported(k)
        missing_month_not_created(k)
    # Each terminal session on a drive and a tmux server of its own.
    for scenario in (password_not_echoed_at_a_terminal,
                     beside_the_password_screen,
                     print_journal_is_menu_choice_four):
        with kb.Kassabuch(binary) as k:
            fill_drive(k)
            scenario(k)


if __name__ == "__main__":
    main(sys.argv[1])
