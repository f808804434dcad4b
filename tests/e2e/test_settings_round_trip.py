"""Settings that read back as written, with the real binary. A data home
with " #" in its path ("daten #1") is written by the first start and read
back exactly, so the next start uses the same drive (it read the rest of
the line as a comment and used another directory). A malformed Argon2
hash is refused at start with exit status 2 naming the key (it locked the
user out with "Falsches Paßwort"). An error quoting settings text never
sends its control bytes to the terminal."""

import os
import subprocess
import sys

import kb
import month_file


def run(binary, env, *args, stdin=b""):
    return subprocess.run([binary, *args], input=stdin, env=env,
                          capture_output=True, timeout=60)


def data_home_with_a_hash_mark(binary):
    with kb.Kassabuch(binary) as k:
        env = dict(k.env)
        env["XDG_DATA_HOME"] = k.path("daten #1")
        env["XDG_CONFIG_HOME"] = k.path("konfig #2")
        # The first start writes the delivered settings; the wrong password
        # ends it before the drive is read.
        first = run(binary, env, "vat", "--month", "3", stdin=b"00000\n")
        assert first.returncode == 3, first
        drive = os.path.join(env["XDG_DATA_HOME"], "kassabuch", "A")
        assert os.path.isdir(drive), os.listdir(k.root)
        bookings = [month_file.booking("5", "R1", "Ware", "E", 110, "1", 10)]
        month_file.write_month(drive, "MÄRZ", bookings)
        second = run(binary, env, "vat", "--month", "3",
                     stdin=(kb.PASSWORD + "\n").encode())
        assert second.returncode == 0, second
        assert b"110" in second.stdout, second.stdout
        assert not os.path.exists(k.path("daten")), os.listdir(k.root)


def broken_hashes(binary):
    real = kb.password_hash(os.path.abspath(binary))
    for broken in ("$argon2id$garbage", real[:-12], real + "x"):
        with kb.Kassabuch(binary) as k:
            text = open(k.config, encoding="utf-8").read()
            assert real in text
            k.write_settings(text.replace(real, broken))
            result = run(binary, k.env, "--config", k.config)
            assert result.returncode == 2, (broken, result)
            assert b"password_hash" in result.stderr, result.stderr
            assert os.listdir(k.drive) == []


def control_bytes_in_an_error(binary):
    with kb.Kassabuch(binary) as k:
        with open(k.config, "ab") as f:
            f.write(b"\x1b]0;owned\x07\x1b[2J = 1\n")
        result = run(binary, k.env, "--config", k.config)
        assert result.returncode == 2, result
        assert b"unknown key" in result.stderr, result.stderr
        assert not any(b < 0x20 and b != 0x0A for b in result.stderr), \
            result.stderr
        assert b"\\x1b]0;owned\\x07\\x1b[2J" in result.stderr, result.stderr


def main(binary):
    data_home_with_a_hash_mark(binary)
    broken_hashes(binary)
    control_bytes_in_an_error(binary)


if __name__ == "__main__":
    main(sys.argv[1])
