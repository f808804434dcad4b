"""Journal entry with the setting vat_rates = 7 19 0, from end to end: the
legend in the frame's corner and the error text of a wrong key show the
rates, 119,00 at 19 % gives a VAT of 19,00 and 107,00 at 7 % one of
7,00, and the month file holds them; `vat` sums them at those rates.
Without the setting the legend is the delivered one, and a setting the
screen cannot show is refused at start with exit status 2 naming it."""

import os
import subprocess
import sys
import time

import kb
import month_file

LEGEND_COLUMN = 69


def legend(k):
    """Rows 5 to 7 of the legend, from its column to the frame's edge."""
    rows = k.screen()
    return [rows[r - 1][LEGEND_COLUMN - 1:LEGEND_COLUMN + 9]
            for r in (5, 6, 7)]


def open_month(k, month):
    k.choose_month("2", month)
    k.wait_for("Alles richtig (J/N)", row=23)


def offered_vat(k, timeout=15):
    """The VAT shown for correction at row 17 from column 60."""
    deadline = time.monotonic() + timeout
    while True:
        shown = k.row(17)[59:].strip()
        if shown:
            return shown
        if time.monotonic() > deadline:
            raise kb.Timeout("no VAT offered:\n" + "\n".join(k.screen()))
        time.sleep(0.05)


def book(k, day, receipt, amount, key, text, receipts):
    """The VAT offered for the booking; it is stored once the totals show
    `receipts`."""
    for answer in (day, receipt, amount):
        k.type(answer, enter=True)
    k.type(key, enter=True)
    vat = offered_vat(k)
    for answer in ("", "E", text, "", "J"):
        k.type(answer, enter=True)
    k.wait_for(receipts, row=9)
    return vat


def entry_at_the_rates(binary):
    with kb.Kassabuch(binary, extra_settings="vat_rates = 7 19 0\n") as k:
        k.start()
        k.log_in()
        open_month(k, "3")
        assert legend(k) == ["1 = 7%   ║", "2 = 19%  ║", "3 = 0%   ║"], \
            legend(k)
        for answer in ("15", "B1", "119"):
            k.type(answer, enter=True)
        k.type("4", enter=True)
        rows = k.wait_for("FEHLERMELDUNG", row=21)
        assert rows[21][39:77] == "USt-Satz: 0=USt-frei 1=7% 2=19% 3=0%  ", \
            rows[21]
        k.type("2", enter=True)
        assert offered_vat(k) == "19", k.row(17)
        for answer in ("", "E", "Losung", "", "J"):
            k.type(answer, enter=True)
        k.wait_for("119.00", row=9)
        assert book(k, "16", "B2", "107", "1", "Buch", "226.00") == "7", \
            k.row(17)
        k.type("E", enter=True)
        k.wait_for(kb.MENU)

        with open(os.path.join(k.drive, "MÄRZ"), "rb") as f:
            data = f.read()
        assert len(data) == 3 * month_file.RECORD, len(data)
        stored = [month_file.unmbf(data[r * 128 + 42:r * 128 + 50])
                  for r in (1, 2)]
        assert stored == [19.0, 7.0], stored

        result = k.run_command("vat", "--month", "3", "--format", "csv")
        assert result.returncode == 0, result.stderr
        rows = result.stdout.decode("utf-8").split("\r\n")
        assert rows[1:5] == ["0 %;0,00;0,00;0,00;0,00;0,00",
                             "7 %;107,00;7,00;0,00;0,00;7,00",
                             "19 %;119,00;19,00;0,00;0,00;19,00",
                             "händisch;0,00;0,00;0,00;0,00;0,00"], rows


def delivered_legend(binary):
    with kb.Kassabuch(binary) as k:
        k.start()
        k.log_in()
        open_month(k, "3")
        assert legend(k) == ["1 = 10%  ║", "2 = 20%  ║", "3 = 32%  ║"], \
            legend(k)
        k.type("E", enter=True)
        k.wait_for(kb.MENU)


def refused_at_start(binary):
    for setting in ("vat_rates = 13.5 9 0\n",
                    "vat_rates = 7 19 0; 2020-07-15 5 16 0\n"):
        with kb.Kassabuch(binary, extra_settings=setting) as k:
            run = subprocess.run([binary, "--config", k.config], env=k.env,
                                 capture_output=True, timeout=60)
            assert run.returncode == 2, (setting, run)
            assert b": vat_rates: " in run.stderr, run.stderr
            assert os.listdir(k.drive) == [], os.listdir(k.drive)


def main(binary):
    entry_at_the_rates(binary)
    delivered_legend(binary)
    refused_at_start(binary)


if __name__ == "__main__":
    main(sys.argv[1])
