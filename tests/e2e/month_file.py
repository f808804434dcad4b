"""Month journal files for tests and benchmarks, written byte for byte as
journal entry writes them: 128-byte records, record 1 the header, amounts
as 8-byte Microsoft Binary Format doubles, texts in code page 437 filled
with blanks.

    bookings = [booking("15.03.", "12", "Tageslosung", "E", 119.99, "2", 20)]
    write_month(drive, "MÄRZ", bookings)
"""

import math
import os
import random
import struct

RECORD = 128


def mbf(value):
    """The 8 bytes of `value`: exponent byte 7 biased by 128, sign in bit 7
    of byte 6, 55 fraction bits below an implied 1."""
    if value == 0:
        return bytes(8)
    bits = struct.unpack("<Q", struct.pack("<d", value))[0]
    sign = bits >> 63
    exponent = ((bits >> 52) & 0x7FF) - 1023
    fraction = (bits & ((1 << 52) - 1)) << 3
    out = bytearray(fraction.to_bytes(7, "little"))
    out[6] = (out[6] & 0x7F) | (sign << 7)
    out.append(exponent + 129)
    return bytes(out)


def text(value, length):
    data = value.encode("cp437")[:length]
    return data + b" " * (length - len(data))


def booking(date, receipt, words, kind, amount, vat_key, vat_amount,
            allocation="  ", assignment=""):
    record = bytearray(RECORD)
    record[0:8] = text(date, 8)
    record[8:23] = text(words, 15)
    record[23:24] = text(kind, 1)
    record[24:32] = mbf(amount)
    record[32:37] = text(receipt, 5)
    record[37:38] = text(vat_key, 1)
    record[38:40] = text(allocation, 2)
    record[42:50] = mbf(vat_amount)
    record[50:55] = text(assignment, 5)
    return bytes(record)


def header(next_record, receipts=0.0, expenditures=0.0, centres=0):
    record = bytearray(RECORD)
    record[0:8] = mbf(next_record)
    record[8:16] = mbf(receipts)
    record[16:23] = b" " * 7
    record[24:32] = mbf(expenditures)
    record[40:42] = struct.pack("<h", centres)
    return bytes(record)


def unmbf(data):
    """The value of the 8 bytes `data`, as mbf() wrote it."""
    if data[7] == 0:
        return 0.0
    fraction = int.from_bytes(bytes(data[:6]) + bytes([data[6] & 0x7F]),
                              "little")
    bits = ((data[6] >> 7) << 63) | ((data[7] - 129 + 1023) << 52) | (
        fraction >> 3)
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


def write_month(drive, month_name, bookings, centres=0, counted=False):
    """The month file `month_name` (UTF-8, "MÄRZ") in the drive directory,
    its header pointing past the last booking; with `counted`, the header
    holds the totals as journal entry adds them up."""
    receipts = expenditures = 0.0
    if counted:
        for b in bookings:
            if b[23:24] == b"A":
                expenditures += unmbf(b[24:32])
            else:
                receipts += unmbf(b[24:32])
    with open(os.path.join(drive, month_name), "wb") as f:
        f.write(header(len(bookings) + 2, receipts, expenditures, centres))
        for b in bookings:
            f.write(b)


def vat_of(amount, key):
    """The VAT that journal entry computes for `amount` and `key`."""
    rates = {"1": (1000, 110), "2": (2000, 120), "3": (3200, 132)}
    if key not in rates:
        return 0.0
    numerator, denominator = rates[key]
    return math.floor(amount * numerator / denominator
                      + 0.49000000953674316) / 100


def busy_month(count, seed=1):
    """`count` bookings of a busy month: receipts and expenditures on all
    four keys, cost centres 1 to 3, now and then a correction."""
    rng = random.Random(seed)
    out = []
    for i in range(count):
        kind = "E" if i % 3 else "A"
        key = "0123"[i % 4]
        cents = rng.randint(1, 250000)
        amount = cents / 100 * (-1 if i % 97 == 0 else 1)
        out.append(booking("%d.03." % (1 + i % 31), str(i % 100000),
                           "Buchung %d" % i, kind, amount, key,
                           vat_of(amount, key),
                           "%d " % (1 + i % 3) if kind == "A" else "  ",
                           "G" if i % 2 else "W"))
    return out


MONTHS = ["JÄNNER", "FEBRUAR", "MÄRZ", "APRIL", "MAI", "JUNI", "JULI",
          "AUGUST", "SEPTEMBER", "OKTOBER", "NOVEMBER", "DEZEMBER"]
DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]


def clean_month(month, count, seed=1):
    """`count` bookings of month 1 to 12 that a check finds nothing in:
    days in order, VAT as the key gives it, cost centres 1 to 3, and the
    cash never below zero, the first booking of January being the cash
    the year begins with."""
    rng = random.Random(seed * 100 + month)
    out = []
    for i in range(count):
        kind = "A" if i % 3 == 2 else "E"
        key = "0123"[i % 4]
        if kind == "E":
            cents = rng.randint(1, 250000)
        else:
            cents = rng.randint(1, 100000) * (-1 if i % 97 == 2 else 1)
        if month == 1 and i == 0:
            kind, cents = "E", 500000
        amount = cents / 100
        day = 1 + i * DAYS[month - 1] // count
        out.append(booking("%d.%02d." % (day, month), str(i % 100000),
                           "Buchung %d" % i, kind, amount, key,
                           vat_of(amount, key),
                           "%d " % (1 + i // 3 % 3) if kind == "A" else "  ",
                           "G" if i % 2 else "W"))
    return out


def write_centres(drive, short_names):
    """Cost centres with one heading line each and their short names."""
    with open(os.path.join(drive, "AUFZÄHL"), "wb") as f:
        f.write((" %d \r\n" % len(short_names)).encode("cp437"))
    with open(os.path.join(drive, "AUFTEIL"), "wb") as f:
        for name in short_names:
            f.write((name + "\r\n\r\n\r\n").encode("cp437"))
    with open(os.path.join(drive, "KURZ"), "wb") as f:
        for name in short_names:
            f.write((name + "\r\n").encode("cp437"))
