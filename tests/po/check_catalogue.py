#!/usr/bin/env python3
"""The catalogues against the sources: every message marked in src/ has a
translation in each po/LANG.po that is neither missing nor fuzzy, keeps
the parts {1}..{9} of its English text, and passes `msgfmt --check`.

    check_catalogue.py SOURCE_DIR XGETTEXT_OPTION... -- PO_FILE...

The xgettext options are the ones `ninja update-po` extracts with, so the
test reads the sources as the maintainer's target does."""

import glob
import os
import re
import subprocess
import sys
import tempfile

PART = re.compile(r"\{[1-9]\}")


def entries(po_file):
    """(msgid, msgid_plural, [msgstr...], fuzzy) of each entry of a po file
    (the header and obsolete entries left out)."""
    found = []
    current = None
    field = None

    def finish():
        if current and current["msgid"]:
            found.append(current)

    with open(po_file, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#~"):
                continue
            if not line.strip():
                finish()
                current, field = None, None
                continue
            if current is None:
                current = {"msgid": "", "plural": None, "strs": {},
                           "fuzzy": False}
            if line.startswith("#,") and "fuzzy" in line:
                current["fuzzy"] = True
            elif line.startswith("#"):
                continue
            else:
                match = re.match(r'^(msgid|msgid_plural|msgstr(?:\[\d\])?) '
                                 r'"(.*)"$', line)
                if match:
                    field = match.group(1)
                    text = match.group(2)
                else:
                    text = re.match(r'^"(.*)"$', line).group(1)
                text = bytes(text, "utf-8").decode("unicode_escape")
                text = text.encode("latin-1").decode("utf-8")
                if field == "msgid":
                    current["msgid"] += text
                elif field == "msgid_plural":
                    current["plural"] = (current["plural"] or "") + text
                else:
                    current["strs"][field] = (current["strs"].get(field, "")
                                              + text)
    finish()
    return found


def main():
    source = sys.argv[1]
    cut = sys.argv.index("--")
    options, catalogues = sys.argv[2:cut], sys.argv[cut + 1:]
    faults = []
    sources = sorted(os.path.relpath(p, source) for pattern in
                     ("src/**/*.cpp", "src/**/*.h")
                     for p in glob.glob(os.path.join(source, pattern),
                                        recursive=True))
    with tempfile.TemporaryDirectory() as work:
        template = os.path.join(work, "kassabuch.pot")
        subprocess.run(["xgettext", *options, "-o", template, *sources],
                       cwd=source, check=True)
        wanted = [(e["msgid"], e["plural"]) for e in entries(template)]
        for po_file in catalogues:
            name = os.path.basename(po_file)
            checked = subprocess.run(
                ["msgfmt", "--check", "-o", os.devnull, po_file],
                capture_output=True, text=True)
            if checked.returncode != 0:
                faults.append("%s: msgfmt --check:\n%s" % (name,
                                                          checked.stderr))
            have = {(e["msgid"], e["plural"]): e for e in entries(po_file)}
            for key in wanted:
                entry = have.get(key)
                label = "%s: %r" % (name, key[0])
                if entry is None:
                    faults.append(label + " is not in the catalogue")
                elif entry["fuzzy"]:
                    faults.append(label + " is fuzzy")
                elif not entry["strs"] or not all(entry["strs"].values()):
                    faults.append(label + " has no translation")
                else:
                    english = sorted(PART.findall(key[0]))
                    for text in entry["strs"].values():
                        if sorted(PART.findall(text)) != english:
                            faults.append(label + " loses or adds a part: " +
                                          repr(text))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
