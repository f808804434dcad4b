"""Looking at a month writes nothing: the journal on screen (menu choice
3), the printed journal (4) and the printed distribution (5) of a month
that has no file show "NOCH KEINE BEWEGUNGEN ERFASST" and leave drive A:
as it was; each of them used to leave a 0-byte month file behind."""

import os
import sys

import kb

NOTICE = "NOCH KEINE BEWEGUNGEN ERFASST"
PAUSE_US = 150


def put_cost_centres(drive):
    for name, text in (("AUFZÄHL", b" 1 \r\n"),
                       ("AUFTEIL", b"Waren\r\n\r\n\r\n"),
                       ("KURZ", b"WAREN\r\n")):
        with open(os.path.join(drive, name), "wb") as f:
            f.write(text)


def show_april(k):
    k.choose_month("3", "4")
    k.wait_for(NOTICE)
    k.wait_for(kb.MENU)


def print_april(k, choice):
    k.type(choice)
    k.wait_for("Drucker bitte einschalten", row=9)
    k.type("", enter=True)
    k.wait_for("Monat (1-12) eingeben", row=12)
    k.type("4", enter=True)
    k.wait_for("Nächste Seite", row=11)
    k.type("1", enter=True)
    k.wait_for(NOTICE)
    k.wait_for(kb.MENU)


def main(binary):
    with kb.Kassabuch(binary, pause_count_us=PAUSE_US) as k:
        put_cost_centres(k.drive)
        before = k.drive_state()
        k.start()
        k.log_in()
        show_april(k)
        assert k.drive_state() == before, os.listdir(k.drive)
        for choice in ("4", "5"):
            print_april(k, choice)
            assert k.drive_state() == before, (choice, os.listdir(k.drive))
        k.type("0")
        assert k.wait_exit(timeout=30) == 0


if __name__ == "__main__":
    main(sys.argv[1])
