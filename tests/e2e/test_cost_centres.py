"""Cost centres from end to end: three are set up with short names, an
expenditure of March is booked for cost centre 2, the distribution is
printed into the spool file with the amount in the second column, and
March is deleted after the warning."""

import os
import sys

import kb

MENU = "Zahl eingeben"


def lines(k, *answers):
    for answer in answers:
        k.type(answer, enter=True)


def set_up_centres(k):
    k.type("1")
    k.wait_for("Aufteilung der Betriebausgaben", row=3)
    lines(k, "Miete", "Pacht", "", "Büro", "Bedarf", "", "Auto", "", "", "*")
    k.wait_for("Alles richtig      (J/N)", row=22)
    k.type("J", enter=True)
    k.wait_for("Aufzeichnen         (J/N)", row=22)
    k.type("J", enter=True)
    for number, name in ((1, "MIETE"), (2, "BÜRO"), (3, "AUTO")):
        k.wait_for("Kostenstelle %d " % number, row=10)
        k.type(name, enter=True)
    k.wait_for(MENU)
    with open(os.path.join(k.drive, "AUFZÄHL"), "rb") as f:
        assert f.read() == b" 3 \r\n"
    with open(os.path.join(k.drive, "AUFTEIL"), "rb") as f:
        assert f.read() == ("Miete\r\nPacht\r\n\r\nBüro\r\nBedarf\r\n\r\n"
                            "Auto\r\n\r\n\r\n").encode("cp437")
    with open(os.path.join(k.drive, "KURZ"), "rb") as f:
        assert f.read() == "MIETE\r\nBÜRO\r\nAUTO\r\n".encode("cp437")


def book_expenditure(k):
    k.choose_month("2", "3")
    k.wait_for("Alles richtig")
    # Date, receipt, amount, VAT key, computed VAT kept, kind, text,
    # assignment kept; then the cost centre.
    lines(k, "5", "R1", "119", "2", "", "A", "Papier", "")
    k.wait_for("Art der Ausgabe", row=22)
    lines(k, "2", "J")
    k.wait_for("Papier")
    k.type("E", enter=True)
    k.wait_for(MENU)


def print_distribution(k):
    k.print_month("5", month="3", first_page="1")
    spool = k.printer_bytes()
    assert spool is not None, "nothing printed"
    printed = spool[spool.index(b"\x0f"):].split(b"\r\n")
    assert b"(F\x81r Kostenstellen  1  bis  3 )" in printed[4], printed[4]
    assert printed[5].rstrip().endswith(b"Seite    1"), printed[5]
    booking = [line for line in printed if line.startswith(b"   R1   ")]
    assert len(booking) == 1, printed
    # Cost centre 2's amounts end in column 39.
    assert booking[0].index(b"119,--") == 33, booking[0]
    totals = printed[printed.index(booking[0]) + 2]
    assert totals.split() == [b"0,--", b"119,--", b"0,--"], totals
    assert spool.endswith(b"\r\n" + b"\x1b[6w" * 4), spool[-40:]


def delete_month(k):
    march = os.path.join(k.drive, "MÄRZ")
    assert os.path.exists(march)
    k.type("6")
    k.wait_for("L Ö S C H E N", row=4)
    k.type("3", enter=True)
    k.wait_for("W A R N U N G", row=10)
    k.wait_for("MÄRZ", row=13)
    k.type("JA", enter=True)
    k.wait_for(MENU)
    assert not os.path.exists(march)


def main(binary):
    with kb.Kassabuch(binary) as k:
        k.start()
        k.log_in()
        set_up_centres(k)
        book_expenditure(k)
        print_distribution(k)
        delete_month(k)
        # The exit status is not checked here: tmux at times reports the
        # pane dead before it has the status.
        k.type("0")
        k.wait_exit(timeout=30)


if __name__ == "__main__":
    main(sys.argv[1])
