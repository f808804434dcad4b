"""`audit-export` of the real binary: index.xml keeps to the description
standard's element structure (the checker of audit_index.py, xmllint's
well-formedness and its validation against our own DTD written from the
description); every data file reads back by index.xml alone, the
bookings' sums per month those of `year`, the change log's chain, the
month it names as deleted with the bookings of its kept file (a kept file
changed since is exported and told); DataSupplier only with all three
settings. A DIR that is not empty, or one on drive A:, is refused with
exit status 2 and nothing written; a wrong password makes no folder; the
drive is never touched."""

import os
import subprocess
import sys
from decimal import Decimal

import audit_index
import kb
import log_entries
import month_file

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPLIER = ("audit_supplier_name = Müller & Söhne OG\n"
            "audit_supplier_location = Hauptstraße 1, 1010 Wien\n"
            "audit_supplier_comment = UID ATU12345678\n")
RATES = "vat_rates = 7 19 0; 2024-07-01 5 16 0\nbooks_year = 2024\n"
MONTHS = (1, 2, 7, 12)
BOOKINGS = 60


KEPT = "2024-06-01_09-30-00"
KEPT_BOOKINGS = 10


def kept_may(k):
    """The May file as month deletion kept it beside the drive."""
    return os.path.join(k.env["XDG_DATA_HOME"], "kassabuch", "deleted", KEPT,
                        "MAI")


def log_lines(kept_digest):
    """A change log as the program writes it: a first entry, the deletion
    of May in 2024, one of June in 2023 that kept nothing, and a line a
    power cut left short."""
    lines = log_entries.chained([
        ("2024-01-02T08:00:00", "begin from=" + "0" * 64),
        ("2024-06-01T09:30:00", "delete month=05 year=2024 kept=%s sha256=%s"
         % (KEPT, kept_digest)),
        ("2024-06-01T09:31:00", "delete month=06 year=2023 kept=- sha256="
         + kept_digest),
    ])
    lines.append("4 2024-06-0")
    return lines


def fill_drive(k):
    for month in MONTHS:
        month_file.write_month(k.drive, month_file.MONTHS[month - 1],
                               month_file.clean_month(month, BOOKINGS),
                               centres=3, counted=True)
    month_file.write_centres(k.drive, ["WAREN", "BÜRO", "MIETE"])
    os.makedirs(os.path.dirname(kept_may(k)))
    month_file.write_month(os.path.dirname(kept_may(k)), "MAI",
                           month_file.clean_month(5, KEPT_BOOKINGS),
                           centres=3, counted=True)
    with open(kept_may(k), "rb") as f:
        k.log = log_lines(log_entries.sha256(f.read()))
    with open(os.path.join(k.drive, "PROTOKOL"), "wb") as f:
        f.write("".join(line + "\r\n" for line in k.log).encode())


def export(k, folder, *args, password=kb.PASSWORD):
    before = k.drive_state()
    result = k.run_command("audit-export", folder, *args, password=password)
    assert k.drive_state() == before
    return result


def year_months(k):
    """`year`'s receipts and expenditures of months 1 to 12."""
    result = k.run_command("year", "--format", "csv")
    assert result.returncode == 0, result.stderr
    rows = [r.split(";") for r in
            result.stdout.decode().split("\r\n\r\n")[0].split("\r\n")]
    head = rows[0]
    amount = lambda text: Decimal(text.replace(",", "."))
    return [(amount(r[head.index("Einnahmen")]),
             amount(r[head.index("Ausgaben")])) for r in rows[1:13]]


def index_is_valid(folder):
    path = os.path.join(folder, "index.xml")
    for extra in ([], ["--dtdvalid", os.path.join(HERE, "audit_index.dtd")]):
        run = subprocess.run(["xmllint", "--noout", "--nonet", *extra, path],
                             capture_output=True, timeout=60)
        assert run.returncode == 0, run.stderr.decode()
        assert b"error" not in run.stderr, run.stderr.decode()


def bookings_sum_as_the_year(k, tables):
    table, bookings = tables["Buchungen"]
    assert table.encoding == "cp1252" and table.decimal == ","
    assert len(bookings) == BOOKINGS * len(MONTHS) + KEPT_BOOKINGS
    # May was deleted: its bookings come from the kept file, named so.
    kept = [b for b in bookings if b["Loeschung"] != 0]
    assert len(kept) == KEPT_BOOKINGS
    for b in kept:
        assert (b["Monat"], b["Loeschung"]) == (5, 2), b
        assert str(b["Geloescht_am"]) == "2024-06-01", b
        assert b["Aufbewahrt_in"] == KEPT, b
    on_drive = [b for b in bookings if b["Loeschung"] == 0]
    assert all(b["Geloescht_am"] is None for b in on_drive)
    for month, (receipts, spent) in enumerate(year_months(k), start=1):
        own = [b for b in on_drive if b["Monat"] == month]
        assert len(own) == (BOOKINGS if month in MONTHS else 0), month
        assert sum(b["Betrag"] for b in own if b["Art"] == "E") == receipts
        assert sum(b["Betrag"] for b in own if b["Art"] != "E") == spent
        for b in own:
            assert (b["Datum"].year, b["Datum"].month) == (2024, month), b
            rate = Decimal(19 if month < 7 else 16)
            if b["USt_Schluessel"] == "2":
                assert b["USt_Satz"] == rate, b
    assert [b["Satz"] for b in bookings[:3]] == [2, 3, 4]


def log_and_deletions_read_back(k, tables):
    lines = k.log
    _, log = tables["Aenderungsprotokoll"]
    assert [r["Zeile"] for r in log] == [1, 2, 3, 4]
    for line, record in zip(lines, log):
        assert record["Pruefsumme"] == log_entries.digest(line)
    for before, after in zip(log, log[1:3]):
        assert after["Vorgaenger"] == before["Pruefsumme"]
    assert log[1]["Ereignis"] == "delete" and log[3]["Nummer"] is None
    assert log[3]["Angaben"] == lines[3]
    _, deleted = tables["Geloeschte_Monate"]
    assert len(deleted) == 1, deleted
    (month,) = deleted
    assert (month["Eintrag"], month["Monat"]) == (2, 5)
    assert month["Geloescht_am"].isoformat() == "2024-06-01"
    assert (month["Uhrzeit"], month["Aufbewahrt_in"]) == ("09:30:00", KEPT)
    assert month["Buchungen"] == KEPT_BOOKINGS


def centres_and_rates_read_back(tables):
    _, centres = tables["Kostenstellen"]
    assert [(c["Nummer"], c["Kurzname"]) for c in centres] == [
        (1, "WAREN"), (2, "BÜRO"), (3, "MIETE")]
    _, rates = tables["Steuersaetze"]
    assert len(rates) == 8
    second = {r["Schluessel"]: r for r in rates if r["Gueltig_ab"]}
    assert second[2]["Satz"] == 16 and second[1]["Satz"] == 5
    assert str(second[2]["Gueltig_ab"]) == "2024-07-01"
    first = [r for r in rates if r["Gueltig_ab"] is None]
    assert str(first[0]["Gueltig_bis"]) == "2024-06-30"


def checker_refuses_what_breaks_the_structure(folder):
    """The checker fails an index.xml with children out of order or
    missing, so that its passing the export says something."""
    with open(os.path.join(folder, "index.xml"), encoding="utf-8") as f:
        good = f.read()
    broken = {
        "name before URL": good.replace(
            "<URL>buchungen.txt</URL>\n      <Name>Buchungen</Name>",
            "<Name>Buchungen</Name>\n      <URL>buchungen.txt</URL>", 1),
        "supplier without comment": good.replace(
            "<Comment>UID ATU12345678</Comment>", "", 1),
        "date without format": good.replace(
            "<Date>\n            <Format>DD.MM.YYYY</Format>\n"
            "          </Date>", "<Date/>", 1),
        "column before the key": good.replace(
            "<VariablePrimaryKey>", "<VariableColumn>", 1).replace(
            "</VariablePrimaryKey>", "</VariableColumn>", 1),
        "text in an empty element": good.replace("<ANSI/>", "<ANSI>x</ANSI>",
                                                 1),
    }
    for what, text in broken.items():
        assert text != good, what
        try:
            audit_index.check_index(text)
        except AssertionError:
            continue
        raise AssertionError("the checker passed an index.xml with " + what)


def full_export(k):
    folder = os.path.join(k.root, "export", "2024")
    result = export(k, folder)
    assert result.returncode == 0, result.stderr
    assert result.stderr == b"", result.stderr
    index_is_valid(folder)
    checker_refuses_what_breaks_the_structure(folder)
    root, tables = audit_index.read_tables(folder)
    supplier = root.find("DataSupplier")
    assert supplier.findtext("Name") == "Müller & Söhne OG"
    assert supplier.findtext("Location") == "Hauptstraße 1, 1010 Wien"
    for name in os.listdir(folder):
        assert os.stat(os.path.join(folder, name)).st_mode & 0o777 == 0o644
    assert sorted(os.listdir(folder)) == sorted(
        ["index.xml"] + [t.file for t, _ in tables.values()])
    bookings_sum_as_the_year(k, tables)
    log_and_deletions_read_back(k, tables)
    centres_and_rates_read_back(tables)


def folders_refused(k):
    full = os.path.join(k.root, "full")
    os.makedirs(full)
    with open(os.path.join(full, "note.txt"), "w") as f:
        f.write("mine\n")
    result = export(k, full)
    assert result.returncode == 2, result
    assert b"is not empty" in result.stderr, result.stderr
    assert os.listdir(full) == ["note.txt"]
    on_drive = os.path.join(k.drive, "export")
    result = export(k, on_drive)
    assert result.returncode == 2 and b"drive A:" in result.stderr, result
    assert not os.path.exists(on_drive)
    wrong = os.path.join(k.root, "wrong")
    result = export(k, wrong, password="54321")
    assert result.returncode == 3, result
    assert not os.path.exists(wrong)


def supplier_only_with_all_three(k):
    with open(k.config, encoding="utf-8") as f:
        settings = f.read()
    k.write_settings(settings.replace(
        "audit_supplier_comment = UID ATU12345678\n", ""))
    folder = os.path.join(k.root, "plain")
    os.makedirs(folder)
    result = export(k, folder, "--year", "2023")
    assert result.returncode == 0, result.stderr
    index_is_valid(folder)
    root, tables = audit_index.read_tables(folder)
    assert root.find("DataSupplier") is None
    # The deletion of 2023, and the dates of the month files in 2023.
    assert [(d["Monat"], d["Buchungen"])
            for d in tables["Geloeschte_Monate"][1]] == [(6, None)]
    assert tables["Buchungen"][1][0]["Datum"].year == 2023
    k.write_settings(settings)


def kept_file_changed_is_told(k):
    """A kept file that differs from the digest the log recorded is still
    exported, and said to differ."""
    with open(kept_may(k), "r+b") as f:
        f.seek(128 + 8)
        f.write(b"X")
    folder = os.path.join(k.root, "changed")
    result = export(k, folder)
    assert result.returncode == 0, result.stderr
    assert b"MAI (month 5), deleted (2024-06-01T09:30:00): the file kept " \
        b"in 2024-06-01_09-30-00 is not the one the change log recorded" \
        in result.stderr, result.stderr
    os.remove(kept_may(k))
    result = export(k, os.path.join(k.root, "gone"))
    assert result.returncode == 0, result.stderr
    assert b"its bookings are not in the export" in result.stderr
    _, tables = audit_index.read_tables(os.path.join(k.root, "gone"))
    assert tables["Geloeschte_Monate"][1][0]["Buchungen"] is None


def main(binary):
    os.umask(0o022)
    with kb.Kassabuch(binary, extra_settings=RATES + SUPPLIER) as k:
        fill_drive(k)
        full_export(k)
        folders_refused(k)
        supplier_only_with_all_three(k)
        kept_file_changed_is_told(k)


if __name__ == "__main__":
    main(sys.argv[1])
