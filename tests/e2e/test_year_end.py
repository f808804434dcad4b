"""The year-end commands of the real binary on a drive of twelve months:
`check` finds nothing on the clean drive and exits 1 on a seeded fault;
the figures of `year` are the sums of what the twelve `vat` and `export`
runs of the same drive print; its ledger journal passes `hledger check
--strict` and `hledger bs` shows the cash at the end of the year; its
workbook reads back through gnumeric's ssconvert with the figures of the
csv, each a whole number of cents. With cash brought into the year, a
January that spends it first is no finding of `check`, and `hledger bs`
shows the opening and the closing cash. Neither command touches the
drive."""

import csv
import io
import os
import re
import subprocess
import sys
from decimal import Decimal

import kb
import month_file

BOOKINGS = 150


def fill_drive(k):
    for month, name in enumerate(month_file.MONTHS, start=1):
        month_file.write_month(k.drive, name,
                               month_file.clean_month(month, BOOKINGS),
                               centres=3, counted=True)
    month_file.write_centres(k.drive, ["WAREN", "BÜRO", "MIETE"])


def rows(text, separator=";"):
    return list(csv.reader(io.StringIO(text), delimiter=separator))


def amount(text):
    """A csv amount with a decimal comma, exactly."""
    return Decimal(text.replace(",", "."))


def views(year_csv):
    """The year's csv as {first header cell: [rows]}, one per view."""
    out = {}
    for block in year_csv.split("\r\n\r\n"):
        table = rows(block)
        out[table[0][0]] = table
    return out


# What check says last on a drive the program wrote no change log on.
NO_LOG = ("Kein Änderungsprotokoll (PROTOKOL) auf dem Laufwerk A:; die "
          "Dateien sind nur in sich geprüft.")


def clean_drive_checked(k):
    before = k.drive_state()
    result = k.run_command("check")
    assert result.returncode == 0, (result.stdout, result.stderr)
    assert result.stdout.decode() == (
        "Geprüft: 12 Monatsdateien mit 1.800 Buchungen; nichts gefunden.\n"
        + NO_LOG + "\n"
    ), result.stdout
    assert k.drive_state() == before


def year_is_the_sum_of_the_months(k):
    before = k.drive_state()
    result = k.run_command("year", "--year", "2024", "--format", "csv")
    assert result.returncode == 0, result.stderr
    year = views(result.stdout.decode("utf-8"))
    months = year["Monat"]
    columns = months[0]
    cash = Decimal(0)
    vat_total = {}
    for month in range(1, 13):
        exported = rows(k.run_command("export", "--month", str(month)).stdout
                        .decode("utf-8"))
        head, bookings = exported[0], [r for r in exported[1:] if r]
        kind, gross = head.index("Art"), head.index("Betrag")
        receipts = sum(amount(b[gross]) for b in bookings if b[kind] == "E")
        spent = sum(amount(b[gross]) for b in bookings if b[kind] != "E")
        cash += receipts - spent
        row = dict(zip(columns, months[month]))
        assert row["Monat"] == month_file.MONTHS[month - 1], row
        assert amount(row["Einnahmen"]) == receipts.quantize(Decimal("0.01"))
        assert amount(row["Ausgaben"]) == spent.quantize(Decimal("0.01"))
        assert amount(row["Kassastand"]) == cash.quantize(Decimal("0.01"))

        vat = {r[0]: r for r in rows(k.run_command("vat", "--month", str(month),
                                         "--format", "csv").stdout
                                     .decode("utf-8"))[1:]}
        for rate in ("10 %", "20 %", "32 %"):
            assert amount(row["USt " + rate]) == amount(vat[rate][2]), rate
        assert amount(row["Vorsteuer"]) == amount(vat["Summe"][4])
        for label, line in vat.items():
            sums = vat_total.setdefault(label, [Decimal(0)] * 5)
            for i in range(5):
                sums[i] += amount(line[i + 1])

    # The year's VAT per key: every line the sum of the months' lines.
    for line in year["USt-Satz"][1:]:
        assert [amount(a) for a in line[1:]] == vat_total[line[0]], line
    totals = {r[0]: amount(r[1]) for r in year["Posten"][1:]}
    assert totals["Kassastand am Jahresende"] == cash, (totals, cash)
    centres = year["Nr"]
    assert sum(amount(r[3]) for r in centres[1:-1]) == amount(
        centres[-1][3]) == totals["Ausgaben"]
    assert k.drive_state() == before

    table = k.run_command("year", "--year", "2024")
    assert table.returncode == 0, table.stderr
    assert table.stdout.decode().startswith("Jahresübersicht 2024\n")


def year_totals(k):
    result = k.run_command("year", "--year", "2024", "--format", "csv")
    assert result.returncode == 0, result.stderr
    return views(result.stdout.decode("utf-8"))


def strict_year_journal(k, name):
    """The year 2024 as a ledger journal in the file `name`, which hledger
has checked strictly: its path, and what the command wrote on standard
error."""
    result = k.run_command("year", "--year", "2024", "--format", "ledger")
    assert result.returncode == 0, result.stderr
    journal = os.path.join(k.root, name)
    with open(journal, "wb") as f:
        f.write(result.stdout)
    strict = subprocess.run(["hledger", "-f", journal, "check", "--strict"],
                            capture_output=True, timeout=120)
    assert strict.returncode == 0, strict.stderr
    return journal, result.stderr


def year_ledger_passes_hledger(k):
    before = k.drive_state()
    journal, said = strict_year_journal(k, "2024.journal")
    assert said == b"", said
    totals = {r[0]: amount(r[1]) for r in year_totals(k)["Posten"][1:]}
    cash = hledger_cash(journal)
    assert cash == totals["Kassastand am Jahresende"], (cash, totals)
    assert k.drive_state() == before


def year_workbook_reads_back(k):
    result = k.run_command("year", "--year", "2024", "--format", "xlsx")
    assert result.returncode == 0, result.stderr
    workbook = os.path.join(k.root, "2024.xlsx")
    with open(workbook, "wb") as f:
        f.write(result.stdout)
    sheets = os.path.join(k.root, "sheet.csv")
    subprocess.run(["ssconvert", "-S", "--export-type=Gnumeric_stf:stf_csv",
                    workbook, sheets], check=True, capture_output=True,
                   env=k.env, timeout=120)
    year = year_totals(k)
    for number, view in enumerate(("Monat", "Nr", "USt-Satz", "Posten")):
        with open("%s.%d" % (sheets, number), encoding="utf-8") as f:
            read = list(csv.reader(f))
        expected = year[view]
        assert read[0] == expected[0], (read[0], expected[0])
        assert len(read) == len(expected), (view, read, expected)
        for got, want in zip(read[1:], expected[1:]):
            for cell, text in zip(got, want):
                if re.fullmatch(r"-?[0-9]+,[0-9]{2}", text):
                    # The csv's cents, as the number nearest them (gnumeric
                    # may print it with more digits than it needs).
                    value = float(cell)
                    assert round(value * 100) / 100 == value, (got, want)
                    assert Decimal(repr(value)) == amount(text), (got, want)
                else:
                    assert cell == text, (got, want)


def seeded_fault_found(k):
    bookings = month_file.clean_month(7, BOOKINGS)
    date = bookings[9][:8].decode().strip()
    bookings[9] = month_file.booking(date, "X1", "Falsch", "E", 100, "1", 9.50)
    month_file.write_month(k.drive, "JULI", bookings, centres=3, counted=True)
    result = k.run_command("check", "--month", "7")
    assert result.returncode == 1, (result.stdout, result.stderr)
    lines = result.stdout.decode().splitlines()
    assert lines == [
        "JULI, Satz 11: Die Umsatzsteuer 9,50 weicht um mehr als einen Cent "
        "von 9,09 ab, die der Schlüssel 1 für 100,-- ergibt.",
        "Geprüft: JULI mit 150 Buchungen; 1 Befund.", NO_LOG], lines
    wrong = k.run_command("check", password="54321")
    assert wrong.returncode == 3 and wrong.stdout == b"", wrong


def hledger_cash(journal, *query):
    sheet = subprocess.run(["hledger", "-f", journal, "bs", *query],
                           capture_output=True, timeout=120)
    assert sheet.returncode == 0, sheet.stderr
    cash = re.search(rb"^ *Kasse *\|\| *(-?[0-9.]+) *$", sheet.stdout, re.M)
    assert cash, sheet.stdout
    return Decimal(cash.group(1).decode())


def opening_cash_carried(k):
    # January pays out 5000 of last year's cash before its first receipt.
    bookings = month_file.clean_month(1, BOOKINGS)[1:]
    bookings.insert(0, month_file.booking("1.01.", "W1", "Wechselgeld", "A",
                                          5000, "0", 0, "1 "))
    month_file.write_month(k.drive, "JÄNNER", bookings, centres=3,
                           counted=True)
    alone = k.run_command("check", "--month", "1")
    assert alone.returncode == 1, (alone.stdout, alone.stderr)
    assert alone.stdout.decode().startswith(
        "JÄNNER, Satz 2: Der Kassastand steht nach dieser Buchung unter "
        "null (-5.000,--)."), alone.stdout
    given = k.run_command("check", "--month", "1", "--opening", "5000")
    assert given.returncode == 0, (given.stdout, given.stderr)
    with open(k.config, encoding="utf-8") as f:
        settings = f.read()
    k.write_settings(settings + "opening_cash = 5000,00\n")
    assert k.run_command("check", "--month", "1").returncode == 0

    journal, _ = strict_year_journal(k, "opening.journal")
    totals = {r[0]: amount(r[1]) for r in year_totals(k)["Posten"][1:]}
    assert totals["Kassastand am Jahresanfang"] == 5000, totals
    assert hledger_cash(journal, "desc:Jahresanfang") == 5000
    assert hledger_cash(journal) == totals["Kassastand am Jahresende"], totals


def main(binary):
    with kb.Kassabuch(binary) as k:
        fill_drive(k)
        clean_drive_checked(k)
        year_is_the_sum_of_the_months(k)
        year_ledger_passes_hledger(k)
        year_workbook_reads_back(k)
        seeded_fault_found(k)
        opening_cash_carried(k)


if __name__ == "__main__":
    main(sys.argv[1])
