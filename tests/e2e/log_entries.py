"""The change log A:PROTOKOL of a drive as the tests read it: one entry a
line, "NUMBER TIME EVENT KEY=VALUE ... prev=DIGEST", ending in CR LF."""

import hashlib
import os


def lines(drive):
    """The log's lines without their CR LF; [] when there is no log."""
    path = os.path.join(drive, "PROTOKOL")
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        data = f.read().decode("ascii")
    assert data.endswith("\r\n"), data[-80:]
    return data[:-2].split("\r\n")


def entry(line):
    """(event, {key: value}) of one line; prev= is among the values."""
    parts = line.split(" ")
    return parts[2], dict(part.split("=", 1) for part in parts[3:])


def digest(line):
    """What the next entry names as prev=, and a later diskette as from=."""
    return hashlib.sha256(line.encode("ascii")).hexdigest()


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def chained(entries):
    """The lines of a log of `entries`, (time, "EVENT KEY=VALUE ..."),
    numbered from 1, each naming the digest of the line before it as
    prev= (zeros for the first)."""
    lines, previous = [], "0" * 64
    for number, (time, body) in enumerate(entries, start=1):
        line = "%d %s %s prev=%s" % (number, time, body, previous)
        lines.append(line)
        previous = digest(line)
    return lines
