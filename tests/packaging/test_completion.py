"""The bash completion, run by bash itself in a folder that holds a file
name with a blank and a directory: what it offers after a line, and that
it asks readline to treat file names as such (quoted, "/" after a
directory)."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                      "..", "..", "packaging", "kassabuch.bash")

# compopt works only while readline completes; the stand-in notes what
# the completion asked of it.
RUN = r'''
source "$1"
compopt() { printf 'compopt %s\n' "$*" >&3; }
COMP_LINE=$2
# As readline splits the line: "=" is a word of its own.
read -ra COMP_WORDS <<< "${COMP_LINE//=/ = }"
[[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_POINT=${#COMP_LINE}
_kassabuch kassabuch "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
'''


class Completion(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kb-completion-")
        open(os.path.join(self.folder, "my file.prn"), "w").close()
        os.mkdir(os.path.join(self.folder, "sub dir"))

    def tearDown(self):
        shutil.rmtree(self.folder)

    def complete(self, line):
        """The words offered after `line` (the last word is the one
        completed; a line ending in a blank completes a new word) and
        whether file names were asked for."""
        read, write = os.pipe()
        run = subprocess.run(
            ["bash", "-c", "exec 3>&%d; %s" % (write, RUN), "bash", SCRIPT,
             line],
            cwd=self.folder, capture_output=True, text=True, pass_fds=[write],
            check=True)
        os.close(write)
        with os.fdopen(read) as notes:
            asked = notes.read()
        offered = [w for w in run.stdout.split("\n") if w]
        return sorted(offered), "compopt -o filenames" in asked

    def test_file_names_with_blanks_stay_whole(self):
        for line in ["kassabuch render ", "kassabuch render m",
                     "kassabuch --config ", "kassabuch export --output ",
                     "kassabuch export --output=", "kassabuch render -- "]:
            with self.subTest(line=line):
                offered, filenames = self.complete(line)
                self.assertTrue(filenames)
                self.assertIn("my file.prn", offered)
                if not line.endswith("m"):
                    self.assertIn("sub dir", offered)

    def test_a_directory_is_offered_as_one_for_audit_export(self):
        offered, filenames = self.complete("kassabuch audit-export s")
        self.assertEqual(["sub dir"], offered)
        self.assertTrue(filenames)

    def test_a_word_already_given_is_not_offered_again(self):
        cases = {
            # print takes one of the two, once.
            "kassabuch print ": ["--config", "--first-page", "--help",
                                 "--month", "distribution", "journal"],
            "kassabuch print journal ": ["--config", "--first-page",
                                         "--help", "--month"],
            "kassabuch print journal --month 3 d": [],
            "kassabuch print --month 3 ": ["--config", "--first-page",
                                           "--help", "--month",
                                           "distribution", "journal"],
            "kassabuch --config k print distribution --month=3 j": [],
            # render takes two files, audit-export one folder.
            "kassabuch render a.prn b.pdf ": ["--help"],
            "kassabuch audit-export out ": ["--config", "--help", "--year"],
            # The options do not end after the command's words.
            "kassabuch audit-export out --y": ["--year"],
            "kassabuch vat --format t": ["table"],
            # After "--" nothing is an option.
            "kassabuch print -- --m": [],
            "kassabuch -- v": ["vat"],
        }
        for line, expected in cases.items():
            with self.subTest(line=line):
                self.assertEqual(expected, self.complete(line)[0])

    def test_a_command_word_after_a_file_is_no_file(self):
        offered, filenames = self.complete("kassabuch render --")
        self.assertEqual(["--help"], offered)
        self.assertFalse(filenames)


if __name__ == "__main__":
    sys.exit(unittest.main())
