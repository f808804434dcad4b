"""The journal of March from end to end: a month file of nine bookings is
written into drive A:, listed on screen over two pages (8 bookings, then
the carry-over, the last booking and the totals) and printed into the
spool file in condensed print with the first sheet numbered 5."""

import sys

import kb
import month_file

MENU = "Zahl eingeben"


def march(drive):
    bookings = [
        month_file.booking("01.03.", "1", "Tageslosung", "E", 1200, "2", 200,
                           assignment="G"),
        month_file.booking("02.03.", "2", "Büromaterial", "A", 36.5, "2",
                           6.08, allocation="3 ", assignment="W"),
        month_file.booking("03.03.", "3", "Storno Losung", "E", -50, "2",
                           -8.33),
    ]
    while len(bookings) < 9:
        bookings.append(month_file.booking(
            "04.03.", str(len(bookings) + 1), "Porto", "A", 0.45, "0", 0,
            allocation="1 "))
    month_file.write_month(drive, "MÄRZ", bookings)


def show_journal(k):
    k.type("3")
    k.wait_for("K A S S A J O U R N A L", row=1)
    k.wait_for("Monat (1-12) eingeben", row=12)
    k.type("3", enter=True)
    rows = k.wait_for("Weiter mit Eingabetaste", row=24)
    assert rows[3].startswith("DATUM   BELEG  TEXT"), rows[3]
    assert rows[6].rstrip() == (
        "01.03.  1      Tageslosung         200.00     1200.00"), rows[6]
    assert rows[7].rstrip().endswith("6.08       36.50"), rows[7]
    foot = rows[15].rstrip()
    assert foot.startswith("Übertrag"), rows[15]
    k.type("", enter=True)
    rows = k.wait_for("Einzelsummen (inkl)")
    # The carry-over under the titles repeats the previous page's foot.
    assert rows[7].startswith(" " * 15 + "Übertrag"), rows[7]
    assert rows[7][30:].rstrip() == foot[30:].rstrip(), (rows[7], foot)
    assert rows[9].startswith("04.03.  9"), rows[9]
    saldo = [r for r in rows if r.startswith("               SALDO")]
    assert saldo and saldo[0].rstrip().endswith(" 1110.80"), rows
    k.wait_for("Weiter mit Eingabetaste", row=24)
    k.type("", enter=True)
    k.wait_for(MENU)


def print_journal(k):
    k.print_month("4", month="3", first_page="5",
                  title="A U S D R U C K  D E S  J O U R N A L S")
    spool = k.printer_bytes()
    assert spool is not None, "nothing printed"
    job = spool[spool.index(b"\x0f"):]
    assert job.endswith(b"\x0c\r\n"), job[-40:]
    lines = job.split(b"\r\n")
    assert lines[3] == (b" " * 39 + " K a s s a j o u r n a l  f ü r  :   "
                        .encode("cp437") + b"\x0eM\x8eRZ\x0f"), lines[3]
    assert lines[4] == b" " * 114 + b"Seite  5", lines[4]
    first = lines[11]
    assert first.startswith(b" " * 9 + b"01.03.   1      Tageslosung"), first
    assert first.index(b"1.200,--") == 65, first
    assert lines[12].index(b"36,50") == 100, lines[12]
    totals = lines[21]
    assert totals.split() == [b"191,67", b"1.150,--", b"6,08", b"39,20"], totals
    assert lines[23] == b" " * 9 + b"(Umsatz ohne MWST :      958.33 )", lines[23]
    assert lines[24] == b" " * 54 + b"SALDO" + b" " * 6 + b"1.110,80", lines[24]


def main(binary):
    with kb.Kassabuch(binary) as k:
        march(k.drive)
        k.start()
        k.log_in()
        show_journal(k)
        print_journal(k)
        k.type("0")
        k.wait_exit(timeout=30)


if __name__ == "__main__":
    main(sys.argv[1])
