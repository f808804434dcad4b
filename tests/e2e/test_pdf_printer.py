"""Printouts as PDF from end to end: with the printer set to pdf:DIR the
printed journal of March becomes one PDF named by date, time and dialogue,
the closing line at the end of work makes no file, and the render command
turns a spool file of the same job into a PDF of the same text."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import kb
import month_file

def pdf_text(path):
    return subprocess.run(["pdftotext", "-layout", path, "-"], check=True,
                          capture_output=True).stdout.decode("utf-8")


def main(binary):
    pdf_dir = tempfile.mkdtemp(prefix="kb-pdf-")
    with kb.Kassabuch(binary, printer="pdf:" + pdf_dir) as k:
        month_file.write_month(k.drive, "MÄRZ", [
            month_file.booking("01.03.", "1", "Tageslosung", "E", 1200, "2",
                               200),
            month_file.booking("02.03.", "2", "Büromaterial", "A", 36.5, "2",
                               6.08, allocation="1 "),
        ])
        k.start()
        k.log_in()
        k.print_month("4", month="3", first_page="1")
        k.type("0")
        k.wait_exit(timeout=30)
        files = sorted(os.listdir(pdf_dir))
        assert len(files) == 1, files
        assert re.fullmatch(r"\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_journal\.pdf",
                            files[0]), files
        text = pdf_text(os.path.join(pdf_dir, files[0]))
        assert "K a s s a j o u r n a l" in text, text
        assert "Büromaterial" in text and "1.200,--" in text, text
        assert "SALDO" in text and "1.163,50" in text, text
    shutil.rmtree(pdf_dir)

    # The same job through a spool file and the render command.
    with kb.Kassabuch(binary) as k:
        month_file.write_month(k.drive, "MÄRZ", [
            month_file.booking("01.03.", "1", "Tageslosung", "E", 1200, "2",
                               200),
        ])
        k.start()
        k.log_in()
        k.print_month("4", month="3", first_page="1")
        k.type("0")
        k.wait_exit(timeout=30)
        out = os.path.join(k.root, "spool.pdf")
        subprocess.run([binary, "render", k.printer, out], check=True)
        text = pdf_text(out)
        assert "Tageslosung" in text and "SALDO" in text, text
        bad = subprocess.run([binary, "render", "/nonexistent", out],
                             capture_output=True)
        assert bad.returncode == 1 and bad.stderr, bad


if __name__ == "__main__":
    main(sys.argv[1])
