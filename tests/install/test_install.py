"""The program as a user gets it: the Release build scripts/package makes
with Debian's hardening flags, installed with `cmake --install` into a
DESTDIR, and the Debian package it packs of the same build.

    test_install.py SOURCE_DIR WORK_DIR [CXX_LAUNCHER]

WORK_DIR keeps the Release build between runs. A full `apt-get install`
of the package runs only as root under CI (it changes the machine)."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import kb
import month_file

SOURCE = WORK = LAUNCHER = None
PREFIX = "/usr/local"
# Every file an installation holds, below its prefix.
INSTALLED = [
    "bin/kassabuch",
    "share/bash-completion/completions/kassabuch",
    "share/doc/kassabuch/README.md",
    "share/doc/kassabuch/changelog.gz",
    "share/doc/kassabuch/copyright",
    "share/doc/kassabuch/journal-page.png",
    "share/locale/de/LC_MESSAGES/kassabuch.mo",
    "share/man/de/man1/kassabuch.1.gz",
    "share/man/man1/kassabuch.1.gz",
]


def run(args, **kwargs):
    kwargs.setdefault("capture_output", True)
    kwargs.setdefault("timeout", 900)
    return subprocess.run(args, **kwargs)


def checked(args, **kwargs):
    result = run(args, **kwargs)
    if result.returncode != 0:
        raise AssertionError("%s exited %d:\n%s%s" % (
            args, result.returncode, result.stdout.decode(errors="replace"),
            result.stderr.decode(errors="replace")))
    return result


def files_below(root):
    found = []
    for directory, _, names in os.walk(root):
        for name in names:
            found.append(os.path.relpath(os.path.join(directory, name), root))
    return sorted(found)


def tree_state(root):
    """Every path below `root` with its size and time, to show that
    nothing was made or changed."""
    state = []
    for directory, dirs, names in os.walk(root):
        for name in dirs + names:
            path = os.path.join(directory, name)
            info = os.lstat(path)
            state.append((os.path.relpath(path, root), info.st_size,
                          info.st_mtime_ns))
    return sorted(state)


def setUpModule():
    global BUILD, DEB, DESTDIR, BINARY
    BUILD = os.path.join(WORK, "build")
    package = [os.path.join(SOURCE, "scripts", "package"), BUILD]
    if LAUNCHER:
        package.append("-DCMAKE_CXX_COMPILER_LAUNCHER=" + LAUNCHER)
    DEB = checked(package).stdout.decode().strip()
    DESTDIR = tempfile.mkdtemp(prefix="kb-destdir-")
    checked(["cmake", "--install", BUILD, "--prefix", PREFIX],
            env=dict(os.environ, DESTDIR=DESTDIR))
    BINARY = DESTDIR + PREFIX + "/bin/kassabuch"


def tearDownModule():
    shutil.rmtree(DESTDIR, ignore_errors=True)


class Home:
    """A temporary home whose default settings point at a fixture drive
    through "~/": twelve clean months and three cost centres."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="kb-home-")
        self.drive = os.path.join(self.root, "Kasse", "A")
        os.makedirs(self.drive)
        for month, name in enumerate(month_file.MONTHS, start=1):
            month_file.write_month(
                self.drive, name,
                month_file.clean_month(month, 6), centres=3, counted=True)
        month_file.write_centres(self.drive, ["WAREN", "BÜRO", "MIETE"])
        self.config = os.path.join(self.root, ".config", "kassabuch",
                                   "settings")
        os.makedirs(os.path.dirname(self.config))
        with open(self.config, "w", encoding="utf-8") as f:
            # The advisor's numbers, for the DATEV batch of the examples.
            f.write("drive_a = ~/Kasse/A\nprinter = ~/LPT1.prn\n"
                    "pause_count_us = 0\npassword_hash = %s\n"
                    "datev_consultant = 29098\ndatev_client = 55003\n" %
                    kb.password_hash(BINARY))
        self.env = {
            "HOME": self.root,
            "PATH": os.path.dirname(BINARY) + ":/usr/bin:/bin",
            "LC_ALL": "C.UTF-8",
        }

    def shell(self, line, stdin=kb.PASSWORD + "\n"):
        return run(["bash", "-o", "pipefail", "-c", line], cwd=self.root,
                   env=self.env, input=stdin.encode(), timeout=120)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def readme_examples():
    """The README's command lines that call the installed program, their
    comments taken off."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    lines = []
    for block in re.findall(r"```sh\n(.*?)```", text, re.S):
        for line in block.splitlines():
            line = re.sub(r"\s+#\s.*$", "", line).strip()
            if re.match(r"(echo \S+ \| )?kassabuch\b", line):
                lines.append(line)
    return lines


class Installed(unittest.TestCase):
    def test_files_and_the_program(self):
        self.assertEqual(INSTALLED, files_below(DESTDIR + PREFIX))
        version = checked([BINARY, "--version"]).stdout.decode()
        self.assertRegex(version, r"^kassabuch \d+\.\d+\.\d+\n$")
        self.assertIn("Exit status:", checked([BINARY, "--help"]).stdout
                      .decode())
        usage = checked([BINARY, "export", "--help"]).stdout.decode()
        self.assertIn("--output FILE", usage)
        assert_hardened(self, BINARY)

    def test_finds_its_catalogue_under_the_destdir(self):
        german = run([BINARY, "render"], env={
            "PATH": "/usr/bin:/bin", "LANG": "de_DE.UTF-8",
            "LOCPATH": os.environ["KASSABUCH_TEST_LOCALES"]})
        self.assertEqual("Aufruf: kassabuch render SPOOLFILE OUTPUT.pdf\n",
                         german.stderr.decode())

    def test_man_pages_show_without_warnings(self):
        pages = {
            "man1": ("SYNOPSIS", "MAIN MENU", "COMMANDS", "SETTINGS",
                     "PRINTER", "FILES", "EXIT STATUS", "EXAMPLES"),
            "de/man1": ("ÜBERSICHT", "HAUPTMENÜ", "BEFEHLE", "EINSTELLUNGEN",
                        "DRUCKER", "DATEIEN", "EXIT-STATUS", "BEISPIELE"),
        }
        for folder, headings in pages.items():
            with self.subTest(folder=folder):
                page = "%s%s/share/man/%s/kassabuch.1.gz" % (DESTDIR, PREFIX,
                                                             folder)
                shown = checked(["man", "--warnings", "-E", "UTF-8", "-l",
                                 page],
                                env=dict(os.environ, MANWIDTH="80",
                                         LC_ALL="C.UTF-8"))
                self.assertEqual("", shown.stderr.decode())
                text = shown.stdout.decode()
                for heading in headings:
                    self.assertIn("\n" + heading + "\n", text)
                # Markup that scdoc leaves as it is (in headings, after
                # a character of a word).
                self.assertNotRegex(text, r"(?<!\w)([*_])\w+\1(?!\w)")
                self.assertEqual(1, len(re.findall(r"\n {7}pdf\|\w+\n",
                                                   text)))

    def test_man_finds_the_german_page(self):
        # man -M looks in no language's folder; MANPATH does.
        found = checked(["man", "-L", "de", "-w", "kassabuch"],
                        env=dict(os.environ,
                                 MANPATH=DESTDIR + PREFIX + "/share/man"))
        self.assertTrue(found.stdout.decode().strip().endswith(
            "/share/man/de/man1/kassabuch.1.gz"), found.stdout)

    def test_completion_is_registered_when_sourced(self):
        script = DESTDIR + PREFIX + "/share/bash-completion/completions/" \
            "kassabuch"
        shown = checked(["bash", "-c", 'source "$0" && complete -p kassabuch',
                         script])
        self.assertEqual("complete -F _kassabuch kassabuch\n",
                         shown.stdout.decode())

    def test_every_readme_example_runs_as_written(self):
        examples = readme_examples()
        self.assertGreater(len(examples), 10)
        for line in examples:
            with self.subTest(line=line):
                home = Home()
                try:
                    result = home.shell(line)
                    self.assertEqual(0, result.returncode,
                                     result.stderr.decode())
                finally:
                    home.close()

    def test_standard_input_and_output_for_render(self):
        home = Home()
        try:
            spool = os.path.join(home.root, "LPT1.prn")
            checked(["bash", "-c", "kassabuch print journal --month 3"],
                    env=home.env, input=b"12345\n")
            result = home.shell("kassabuch render - out.pdf < LPT1.prn",
                                stdin="")
            self.assertEqual(0, result.returncode, result.stderr)
            with open(os.path.join(home.root, "out.pdf"), "rb") as f:
                self.assertEqual(b"%PDF", f.read(4))
            result = home.shell("kassabuch render LPT1.prn - | head -c 4",
                                stdin="")
            self.assertEqual(b"%PDF", result.stdout)
            self.assertFalse(os.path.exists(os.path.join(home.root, "-")))
            self.assertTrue(os.path.getsize(spool) > 0)
        finally:
            home.close()

    def test_missing_config_changes_nothing(self):
        home = Home()
        try:
            before = tree_state(home.root)
            for line in ("kassabuch --config ~/.config/kasabuch/settings "
                         "vat --month 3",
                         "kassabuch vat --month 3 --config=settings.typo"):
                with self.subTest(line=line):
                    result = home.shell(line)
                    self.assertEqual(2, result.returncode)
                    self.assertIn("does not exist; nothing was created",
                                  result.stderr.decode())
                    self.assertEqual(before, tree_state(home.root))
        finally:
            home.close()

    def test_report_names_the_drive_it_tried(self):
        home = Home()
        try:
            shutil.rmtree(home.drive)
            result = home.shell("kassabuch vat --month 3")
            self.assertEqual(5, result.returncode)
            self.assertEqual("kassabuch: drive A: (%s) is not ready\n" %
                             home.drive, result.stderr.decode())
        finally:
            home.close()


def assert_hardened(test, binary):
    """What Debian's hardening flags leave in an ELF file: immediate
    binding, read-only relocations, position independence, the stack
    protector and FORTIFY's checked functions."""
    def readelf(*options):
        return checked(["readelf", "-W", *options, binary]).stdout.decode()
    test.assertRegex(readelf("-d"), r"\(FLAGS\)\s+BIND_NOW|"
                     r"\(FLAGS_1\)\s+Flags:.*\bNOW\b")
    test.assertRegex(readelf("-l"), r"(?m)^\s*GNU_RELRO\s")
    test.assertRegex(readelf("-h"), r"Type:\s+DYN \(Position-Independent")
    symbols = readelf("--dyn-syms")
    test.assertIn("__stack_chk_fail", symbols)
    test.assertRegex(symbols, r"\b__\w+_chk@")


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb = DEB

    def field(self, name):
        return checked(["dpkg-deb", "-f", self.deb, name]).stdout.decode() \
            .strip()

    def test_control_fields(self):
        self.assertEqual("kassabuch", self.field("Package"))
        self.assertRegex(self.field("Version"), r"^\d+\.\d+\.\d+$")
        arch = checked(["dpkg", "--print-architecture"]).stdout.decode()
        self.assertEqual(arch.strip(), self.field("Architecture"))
        self.assertRegex(self.field("Maintainer"), r"^.+ <.+@.+>$")
        self.assertIn("utils", self.field("Section"))
        depends = self.field("Depends")
        # From the libraries the binary links, found by dpkg-shlibdeps.
        for library in ("libc6", "libncursesw6", "libsodium23", "libcairo2"):
            self.assertRegex(depends, r"\b%s \(>= " % library, depends)
        self.assertIn("\n", self.field("Description"))

    def test_files_installed_under_usr(self):
        listing = checked(["dpkg-deb", "-c", self.deb]).stdout.decode()
        files = sorted(line.split()[-1][len("./usr/"):]
                       for line in listing.splitlines()
                       if not line.startswith("d"))
        self.assertEqual(INSTALLED, files)

    def test_lintian_finds_no_error_and_no_missing_hardening(self):
        if shutil.which("lintian") is None:
            self.fail("lintian is missing: run scripts/setup test")
        result = run(["lintian", "-I", "-E", "--pedantic", self.deb])
        out = result.stdout.decode()
        print("lintian says:\n" + (out or "(nothing)\n"), file=sys.stderr)
        self.assertNotRegex(out, r"(?m)^E: ")
        self.assertNotRegex(out, r"(?m)^\w: \S+: hardening-")
        # What Debian's own strip takes out of a binary, ours does too.
        self.assertNotRegex(out, r"(?m)^\w: \S+: binary-has-unneeded-section")

    def test_unpacked_into_a_throwaway_root_it_runs(self):
        root = tempfile.mkdtemp(prefix="kb-deb-root-")
        try:
            checked(["dpkg", "-x", self.deb, root])
            result = checked([root + "/usr/bin/kassabuch", "--version"])
            self.assertTrue(result.stdout.startswith(b"kassabuch "))
            assert_hardened(self, root + "/usr/bin/kassabuch")
            checked(["man", "--warnings", "-l",
                     root + "/usr/share/man/man1/kassabuch.1.gz"],
                    env=dict(os.environ, MANWIDTH="80"))
        finally:
            shutil.rmtree(root, ignore_errors=True)

    def test_apt_installs_it(self):
        if os.geteuid() != 0 or not os.environ.get("CI"):
            self.skipTest("apt-get install of the package runs only as root "
                          "under CI, for it changes the machine")
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        checked(["apt-get", "install", "-y", "--no-install-recommends",
                 self.deb], env=env, stdin=subprocess.DEVNULL)
        try:
            result = checked(["/usr/bin/kassabuch", "--version"])
            self.assertTrue(result.stdout.startswith(b"kassabuch "))
            page = checked(["man", "-w", "kassabuch"]).stdout.decode()
            self.assertEqual("/usr/share/man/man1/kassabuch.1.gz\n", page)
        finally:
            checked(["apt-get", "purge", "-y", "kassabuch"], env=env,
                    stdin=subprocess.DEVNULL)


if __name__ == "__main__":
    SOURCE, WORK = (os.path.abspath(a) for a in sys.argv[1:3])
    LAUNCHER = sys.argv[3] if len(sys.argv) > 3 else None
    del sys.argv[1:]
    unittest.main(verbosity=2)
