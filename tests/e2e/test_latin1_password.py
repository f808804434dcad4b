"""A Latin-1 terminal (luit in ISO 8859-1, the locale de_DE.ISO-8859-1):
a password with an umlaut set by --set-password, typed twice, opens the
report commands and the password screen alike; the tables arrive in
Latin-1; two different answers change nothing; an empty standard input
is "no password given". The locale is German, so the prompts and messages
come from the catalogue (UTF-8) and reach the terminal in Latin-1 too.

    python3 test_latin1_password.py path/to/kassabuch
"""

import os
import shutil
import sys

import kb
import month_file

LATIN1 = "de_DE.ISO-8859-1"
PASSWORD = "Bär12"


class Shell:
    """A shell under luit in the pane; each line typed ends by showing its
    exit status."""

    def __init__(self, k):
        self.k = k
        self.count = 0
        k.env["PS1"] = "latin1$ "
        k.start(shell=True, wrapper=("luit", "-encoding", "ISO 8859-1", "--"))
        # What is typed before the shell reads the terminal may be lost.
        k.wait_for("latin1$ ")

    def type(self, line):
        self.count += 1
        self.marker = "status%d=" % self.count
        # Split so that the typed line itself never shows the marker.
        self.k.type('%s; echo "status%d""=$?"' % (line, self.count),
                    enter=True)

    def status(self):
        self.k.wait_for(self.marker)
        pane = self.k.tmux("capture-pane", "-p", "-J")
        after = pane[pane.index(self.marker) + len(self.marker):]
        # A clear pane for the next line's prompts.
        self.k.type("clear", enter=True)
        self.k.wait_gone(self.marker)
        return int(after.split()[0]), pane


def password_hash(k):
    with open(k.config, encoding="utf-8") as f:
        return [line for line in f if line.startswith("password_hash")]


def set_password(shell, k):
    shell.type(k.command("--set-password"))
    k.wait_for("Neues Kennwort (fünf Zeichen):")
    k.type(PASSWORD, enter=True)
    k.wait_for("Noch einmal:")
    k.type(PASSWORD, enter=True)
    status, pane = shell.status()
    assert status == 0, pane
    assert PASSWORD not in pane, pane


def different_answers_refused(shell, k):
    before = password_hash(k)
    shell.type(k.command("--set-password"))
    k.wait_for("Neues Kennwort (fünf Zeichen):")
    k.type("Bär34", enter=True)
    k.wait_for("Noch einmal:")
    k.type("Bär43", enter=True)
    status, pane = shell.status()
    assert status == 2, pane
    assert "die beiden eingegebenen Kennwörter sind verschieden" in pane, pane
    assert password_hash(k) == before


def report(shell, k, args, output):
    """A report command with the password typed at the terminal, its
    standard output into `output`; the exit status."""
    shell.type(k.command(*args) + " > " + output)
    k.wait_for("Kennwort:")
    k.type(PASSWORD, enter=True)
    return shell.status()


def reports_in_latin1(shell, k):
    checked = k.path("check.txt")
    status, pane = report(shell, k, ["check", "--month", "3"], checked)
    # 1: findings, which are listed; the password was taken either way.
    assert status in (0, 1), pane
    with open(checked, "rb") as f:
        assert b"Gepr\xfcft: M\xc4RZ mit 12 Buchungen" in f.read()
    vat = k.path("vat.txt")
    status, pane = report(shell, k, ["vat", "--month", "3"], vat)
    assert status == 0, pane
    with open(vat, "rb") as f:
        assert b"Umsatzsteuer M\xc4RZ" in f.read()


def screens_take_it(shell, k):
    shell.type(k.command())
    k.wait_for("PAßWORT EIN")
    k.type(PASSWORD, enter=True)
    k.wait_for(kb.MENU)
    k.type("0")
    status, pane = shell.status()
    assert status == 0, pane


def no_password_given(shell, k):
    for args in (["check"], ["--set-password"]):
        shell.type(k.command(*args) + " < /dev/null")
        status, pane = shell.status()
        assert status == 2, pane
        assert "kassabuch: kein Kennwort angegeben" in pane, pane


def main(binary):
    locales = os.environ.get("KASSABUCH_TEST_LOCALES", "")
    if not shutil.which("luit"):
        print("luit not installed (scripts/setup test installs it)")
        sys.exit(77)
    if not os.path.isdir(os.path.join(locales, LATIN1)):
        print("no %s in KASSABUCH_TEST_LOCALES (%r)" % (LATIN1, locales))
        sys.exit(77)
    with kb.Kassabuch(binary) as k:
        month_file.write_month(k.drive, "MÄRZ",
                               month_file.clean_month(3, 12), counted=True)
        k.env.update(LANG=LATIN1, LC_ALL=LATIN1, LOCPATH=locales)
        shell = Shell(k)
        set_password(shell, k)
        different_answers_refused(shell, k)
        reports_in_latin1(shell, k)
        screens_take_it(shell, k)
        no_password_given(shell, k)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
