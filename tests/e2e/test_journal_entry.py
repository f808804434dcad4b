"""Journal entry from end to end: a receipt and an expenditure of March
are booked in the terminal and the month file holds their exact bytes;
May, one booking short of full, takes its last booking and goes on in a
fresh drive directory moved into place (the unchanged one is refused);
then a booking of April is confirmed and the program is killed with
SIGKILL before the next field is answered, and the file still counts it.
Last, June is booked through 20 runs that each end at a random point:
killed right after a confirmation, in the middle of the save, in the
middle of a field, or with the terminal closed under the program. Every
booking the screen acknowledged is in the file, and the file is always
the old or the new state, never a mix."""

import os
import random
import signal
import struct
import sys
import time

import kb

MENU = "Zahl eingeben"


def mbf(value):
    """The 8-byte Microsoft Binary Format double of `value`."""
    if value == 0:
        return bytes(8)
    bits = struct.unpack("<Q", struct.pack("<d", value))[0]
    exponent = ((bits >> 52) & 0x7FF) - 1023 + 129
    fraction = (bits & ((1 << 52) - 1)) << 3
    sign = 0x80 if value < 0 else 0
    return (fraction & ((1 << 48) - 1)).to_bytes(6, "little") + bytes(
        [((fraction >> 48) & 0x7F) | sign, exponent])


def record(*fields):
    data = b"".join(fields)
    assert len(data) <= 128, len(data)
    return data + bytes(128 - len(data))


def header(next_record, receipts, expenditures):
    return record(mbf(next_record), mbf(receipts), b" " * 7, b"\0",
                  mbf(expenditures), bytes(8), b"\0\0")


def lines(k, *answers):
    for answer in answers:
        k.type(answer, enter=True)


def open_month(k, month):
    k.choose_month("2", month)
    k.wait_for("Alles richtig (J/N)", row=23)
    k.wait_for("KEIN VERTEILER ANGELEGT", row=5)


def read_month(k, name):
    with open(os.path.join(k.drive, name), "rb") as f:
        return f.read()


def book_two_entries(k):
    open_month(k, "3")
    lines(k, "15", "B1", "110", "1", "", "E", "Miete", "G", "J")
    k.wait_for("110.00", row=9)
    # A decimal comma is the decimal point; without cost centres the
    # expenditure's key becomes "*".
    lines(k, "16", "B2", "12,50", "2", "", "A", "Papier", "", "9", "J")
    k.wait_for("97.50", row=9)
    last = k.row(14)
    assert last.startswith("16         B2       12,50          2       A"), last
    k.type("E", enter=True)
    k.wait_for(MENU)
    expected = (
        header(4, 110, 12.5)
        + record(b"15      ", b"Miete          ", b"E", mbf(110), b"B1   ",
                 b"1", b"  ", b"\0\0", mbf(10), b"G    ")
        + record(b"16      ", b"Papier         ", b"A", mbf(12.5), b"B2   ",
                 b"2", b"* ", b"\0\0", mbf(2.08), b"     "))
    actual = read_month(k, "MÄRZ")
    assert actual == expected, (actual.hex(), expected.hex())


def nearly_full_month(k, name):
    """Bookings in records 2 to 6394: one more fills the file."""
    booking = record(b"1       ", b"Miete          ", b"E", mbf(1), b"     ",
                     b"0", b"  ", b"\0\0", bytes(8), b"     ")
    with open(os.path.join(k.drive, name), "wb") as f:
        f.write(header(6395, 1000, 400) + booking * 6393)


def continued_on_fresh_directory(k):
    nearly_full_month(k, "MAI")
    open_month(k, "5")
    lines(k, "31", "X1", "50", "0", "", "A", "Porto", "", "", "J")
    k.wait_for("D a t e n d i s k e t t e  i s t  v o l l", row=3)
    k.type("", enter=True)
    k.wait_for("Diese Diskette enthält schon Buchungen für MAI", row=11)
    full = k.drive + "-voll"
    os.rename(k.drive, full)
    os.mkdir(k.drive)
    k.type("", enter=True)
    k.wait_for(MENU)
    old = read_month(k, os.path.join(full, "MAI"))
    assert len(old) == 6395 * 128 and old[:128] == header(6396, 1000, 450)
    carried = record(b"31      ", "übertrag - Disk".encode("cp437"), b"E",
                     mbf(550), "übern".encode("cp437"), b"0", b"* ", b"\0\0",
                     bytes(8), bytes(5))
    assert read_month(k, "MAI") == header(3, 1000, 450) + carried
    assert read_month(k, "AUFZÄHL") == b" 0 \r\n"
    assert read_month(k, "KURZ") == b"" and read_month(k, "AUFTEIL") == b""



def wait_gone(pid, timeout=15):
    """Until the killed process has ended (gone or a zombie)."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            with open("/proc/%d/stat" % pid) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return
        except (FileNotFoundError, ProcessLookupError):
            # The entry goes as the process is reaped: either error
            # can come from the open or the read then.
            return
        if time.monotonic() > deadline:
            raise AssertionError("process %d survived SIGKILL" % pid)
        time.sleep(0.05)


def killed_after_confirmation(k):
    open_month(k, "4")
    lines(k, "3", "K1", "99", "0", "", "E", "Kasse", "", "J")
    # The totals are shown again once the booking is stored; the date
    # field is waiting.
    k.wait_for("99.00", row=9)
    pid = k.program_pid()
    os.kill(pid, signal.SIGKILL)
    wait_gone(pid)
    data = read_month(k, "APRIL")
    assert data[:128] == header(3, 99, 0), data[:128].hex()
    assert data[128:128 + 23] == b"3       Kasse          ", data[128:151]


def june_states(stored):
    """The file's bytes after the bookings `stored` (amounts)."""
    data = header(len(stored) + 2, sum(stored), 0) if stored else b""
    for amount in stored:
        data += record(b"3       ", b"Kasse          ", b"E", mbf(amount),
                       b"K1   ", b"0", b"  ", b"\0\0", bytes(8), b"     ")
    return data


def holds(data, stored):
    """Whether the month file is the state after the bookings `stored`: its
    header counts them and they are there. A booking written but cut off
    before its header may lie beyond them; entry writes over it."""
    expected = june_states(stored)
    if not stored:
        # Opened and left, or a first booking cut off before the header.
        return data == b"" or (len(data) == 256 and data[:128] == bytes(128))
    return (data[:len(expected)] == expected and
            len(data) - len(expected) in (0, 128))


def end_run(k, how, rng):
    """Ends the program in the pane as `how` says; waits until it is gone."""
    pid = k.program_pid()
    if how == "terminal closed":
        k.tmux("kill-server", check=False)
        k.started = False
    else:
        os.kill(pid, signal.SIGKILL)
    wait_gone(pid)


def killed_at_random_points(binary, runs=20):
    seed = int(time.time())
    rng = random.Random(seed)
    ways = ["after the confirmation", "in the save", "mid-field",
            "terminal closed"]
    acknowledged = []
    with kb.Kassabuch(binary) as k:
        for run in range(runs):
            how = rng.choice(ways)
            context = "run %d of seed %d: %s" % (run, seed, how)
            if k.started:
                k.tmux("kill-server", check=False)
                k.started = False
            # A server of its own each run: the last one may still be going.
            k.socket = "kb-%d-run%d-%d" % (os.getpid(), run, seed)
            if os.path.exists(k.path("exit-status")):
                os.remove(k.path("exit-status"))
            k.start()
            k.log_in()
            open_month(k, "6")
            amount = run + 1
            pending = None
            if how == "mid-field" or (how == "terminal closed" and
                                      rng.random() < 0.5):
                # Up to the amount, which is half typed.
                lines(k, "3", "K1")
                k.type(str(amount))
                time.sleep(rng.uniform(0, 0.05))
            else:
                lines(k, "3", "K1", str(amount), "0", "", "E", "Kasse", "",
                      "J")
                pending = amount
                if how == "in the save":
                    time.sleep(rng.uniform(0, 0.02))
                else:
                    k.wait_for("%.2f" % sum(acknowledged + [amount]), row=9)
                    acknowledged.append(amount)
                    pending = None
            end_run(k, how, rng)
            data = read_month(k, "JUNI")
            old = holds(data, acknowledged)
            new = pending is not None and holds(data, acknowledged + [pending])
            assert old or new, (context, len(data), data[:384].hex())
            if new and not old:
                acknowledged.append(pending)


def main(binary):
    with kb.Kassabuch(binary) as k:
        k.start()
        k.log_in()
        book_two_entries(k)
        continued_on_fresh_directory(k)
        killed_after_confirmation(k)
    killed_at_random_points(binary)


if __name__ == "__main__":
    main(sys.argv[1])
