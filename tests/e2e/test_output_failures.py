"""No failure passes as success on output. With standard output on
/dev/full every command that writes there (export in each format, vat,
year in each format, check, render to "-", --help, COMMAND --help and
--version) exits 1 and says "cannot write standard output: No space left
on device"; they used to exit 0 without a word. `print` to a printer of
/dev/stdout is a printer that is not ready and says why (exit 5).
`--output` on a full file system names the file and the reason, and
leaves the earlier file as it was, with nothing beside it."""

import os
import subprocess
import sys

import kb
import month_file

# render says "kassabuch render: ", the others "kassabuch: ".
FULL_OUTPUT = b": cannot write standard output: No space left on device\n"


def run_onto_full(k, *args):
    with open("/dev/full", "wb") as full:
        return subprocess.run(
            [k.binary, "--config", k.config, *args],
            input=(kb.PASSWORD + "\n").encode(), stdout=full,
            stderr=subprocess.PIPE, env=k.env, timeout=120)


def fill_drive(k):
    month_file.write_month(k.drive, "MÄRZ", month_file.busy_month(40))
    month_file.write_centres(k.drive, ["BÜRO"])


def standard_output_full(k):
    spool = k.path("LPT1.prn")
    with open(spool, "wb") as f:
        f.write(b"Seite 1\r\n")
    commands = [
        ["export", "--month", "3", "--year", "2026"],
        ["export", "--month", "3", "--year", "2026", "--format", "ledger"],
        ["export", "--month", "3", "--year", "2026", "--format", "xlsx"],
        ["export", "--month", "3", "--year", "2026", "--output", "-"],
        ["vat", "--month", "3"],
        ["vat", "--month", "3", "--format", "csv"],
        ["year", "--year", "2026"],
        ["year", "--year", "2026", "--format", "csv"],
        ["year", "--year", "2026", "--format", "ledger"],
        ["year", "--year", "2026", "--format", "xlsx"],
        ["check"],
        ["--help"],
        ["export", "--help"],
        ["--version"],
    ]
    # Without cairo, render says so before it writes anything.
    pdf = subprocess.run([k.binary, "render", spool, k.path("out.pdf")],
                         capture_output=True, env=k.env, timeout=60)
    if pdf.returncode == 0:
        commands.append(["render", spool, "-"])
    for command in commands:
        result = run_onto_full(k, *command)
        assert result.returncode == 1, (command, result)
        assert FULL_OUTPUT in result.stderr, (command, result.stderr)
    # What the same commands give when the output takes it.
    result = k.run_command("vat", "--month", "3")
    assert result.returncode == 0 and result.stdout, result


def printer_on_standard_output(k):
    with open(k.config, "a", encoding="utf-8") as f:
        f.write("printer = /dev/stdout\n")
    result = run_onto_full(k, "print", "journal", "--month", "3")
    assert result.returncode == 5, result
    assert (b"kassabuch: the printer (/dev/stdout) is not ready: cannot "
            b"write /dev/stdout: No space left on device\n") in result.stderr, \
        result.stderr


def output_file_on_a_full_file_system(k):
    place = k.path("out")
    os.makedirs(place)
    mount = subprocess.run(
        ["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", place],
        capture_output=True)
    if mount.returncode != 0:
        print("skipped the full file system: no mount rights (%s); /dev/full "
              "stands for it" % mount.stderr.decode().strip())
        result = k.run_command("export", "--month", "3", "--year", "2026",
                               "--output", "/dev/full")
        assert result.returncode == 1, result
        assert (b"kassabuch: cannot write /dev/full: No space left on "
                b"device\n") in result.stderr, result.stderr
        return
    try:
        target = os.path.join(place, "maerz.journal")
        with open(target, "w") as f:
            f.write("earlier")
        # Take every block that is left.
        with open(os.path.join(place, "FILLER"), "wb", buffering=0) as f:
            try:
                while True:
                    f.write(bytes(4096))
            except OSError:
                pass
        result = k.run_command("export", "--month", "3", "--year", "2026",
                               "--format", "ledger", "--output", target)
        assert result.returncode == 1, result
        assert (b"kassabuch: cannot write " + target.encode() +
                b": No space left on device\n") in result.stderr, result.stderr
        with open(target) as f:
            assert f.read() == "earlier"
        assert sorted(os.listdir(place)) == ["FILLER", "maerz.journal"], \
            os.listdir(place)
    finally:
        subprocess.run(["umount", "-l", place])


def main(binary):
    with kb.Kassabuch(binary) as k:
        fill_drive(k)
        standard_output_full(k)
        output_file_on_a_full_file_system(k)
        printer_on_standard_output(k)


if __name__ == "__main__":
    main(sys.argv[1])
