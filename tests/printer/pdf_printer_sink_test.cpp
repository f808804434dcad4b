/*
 * Sends print jobs through PdfPrinterSink into a temporary directory and checks the PDF files that
 * come out. Bytes reach the sink through a Printer or by direct write() calls, endJob() closes the
 * job, and the tests then look at the directory, the file's bytes or what pdfinfo reports. The
 * sink's clock reads the fixture's now_, which makes file names and creation dates predictable.
 */
#include "printer/pdf_printer_sink.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "base/device_error.h"
#include "printer/pdf_writer.h"
#include "printer/printer.h"
#include "support/pdf_info.h"
#include "support/temp_directory.h"

namespace {
namespace fs = std::filesystem;
using base::LocalTime;

class PdfPrinterSinkTest : public testing::Test {
 protected:
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  std::string contents(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // A sink on `dir` (the test's directory by default) whose clock reads
  // now_.
  printer::PdfPrinterSink makeSink(const fs::path& dir = {}) {
    // The lambda holds this and reads now_ at each call, so a test can move the time after the
    // sink is made; the sink must not outlive the fixture.
    return printer::PdfPrinterSink(dir.empty() ? dir_.string() : dir.string(),
                                   [this] { return now_; });
  }

  support::TempDirectory temp_{"pdf_sink"};
  // Initialised from temp_, so it has to stay declared after it.
  fs::path dir_ = temp_.path();
  base::LocalTime now_{2026, 3, 1, 8, 5, 2};
};

TEST_F(PdfPrinterSinkTest, EachJobIsOneFileNamedByTimeAndDialogue) {
  if (!printer::pdfSupported()) GTEST_SKIP() << "built without cairo";
  auto sink = makeSink();
  printer::Printer printer(sink);
  printer.printText("\x0F");
  printer.printLine("Kassajournal");
  // The name takes the time of the job's first byte.
  now_.second = 3;
  printer.endJob("journal");
  EXPECT_EQ(std::set<std::string>{"2026-03-01_08-05-02_journal.pdf"}, files());

  // Back to second 2, so the second journal job meets a name already taken and gets "_2", while
  // the distribution job in the same second needs no suffix.
  now_.second = 2;
  printer.printLine("noch einmal");
  printer.endJob("journal");
  printer.printLine("Verteiler");
  printer.endJob("distribution");
  printer.printLine("x");
  // Both dots, the slash and the blank each turn into an underscore, giving "___a_b" after the
  // separating underscore, so the dialogue name cannot lead out of the directory.
  printer.endJob("../a b");

  EXPECT_EQ((std::set<std::string>{"2026-03-01_08-05-02_journal.pdf",
                                   "2026-03-01_08-05-02_journal_2.pdf",
                                   "2026-03-01_08-05-02_distribution.pdf",
                                   "2026-03-01_08-05-02____a_b.pdf"}),
            files());
  std::string pdf = contents("2026-03-01_08-05-02_journal_2.pdf");
  EXPECT_EQ("%PDF-", pdf.substr(0, 5));
  EXPECT_NE(std::string::npos, pdf.find("%%EOF"));
  // Printouts of the books are private, whatever the umask (0644 before).
  EXPECT_EQ(std::filesystem::perms(0600),
            std::filesystem::status(dir_ / "2026-03-01_08-05-02_journal.pdf")
                    .permissions() &
                std::filesystem::perms::all);
}

// The fanfold sheet as the printer's paper, named after the printout.
TEST_F(PdfPrinterSinkTest, FileIsTheTitledPrintoutOnFanfoldSheets) {
  if (!printer::pdfSupported()) GTEST_SKIP() << "built without cairo";
  if (!support::havePdfInfo()) GTEST_SKIP() << "pdfinfo is missing";
  auto sink = makeSink();
  printer::Printer printer(sink);
  printer.printText("\x0F");
  printer.setJobTitle("Verteiler der Betriebsausgaben M\x8ERZ");
  printer.printLine("Seite 1");
  printer.endJob("distribution");
  std::string path = (dir_ / "2026-03-01_08-05-02_distribution.pdf").string();
  EXPECT_EQ("Verteiler der Betriebsausgaben MÄRZ",
            support::pdfInfo(path, "Title"));
  EXPECT_EQ(printer::pdfCreator(), support::pdfInfo(path, "Creator"));
  // Only the start is compared, which leaves open what follows the seconds, such as a zone offset.
  EXPECT_TRUE(support::pdfInfo(path, "CreationDate")
                  .starts_with("2026-03-01T08:05:02"));
  // At 72 points to the inch this is 8.5 by 12 inches.
  EXPECT_EQ("612 x 864 pts", support::pdfInfo(path, "Page size"));
}

TEST_F(PdfPrinterSinkTest, JobWithoutPrintableTextMakesNoFile) {
  auto sink = makeSink();
  printer::Printer printer(sink);
  // The end of work's closing line, and a printout left at the month
  // question (condensed print only).
  printer.printLine("\x0E");
  printer.endJob("end");
  printer.printText("\x0F");
  printer.endJob("journal");
  printer.endJob("nothing");
  EXPECT_TRUE(files().empty());
}

TEST_F(PdfPrinterSinkTest, DirectoryThatCannotTakeFilesIsPrinterNotReady) {
  // One path does not exist, the other exists but is a regular file; both must give the same error
  // code.
  std::ofstream(dir_ / "plain") << "x";
  for (fs::path bad : {dir_ / "missing", dir_ / "plain"}) {
    SCOPED_TRACE(bad.string());
    auto sink = makeSink(bad);
    try {
      // The error is due at the first write, even though this byte prints nothing and no job has
      // ended yet.
      sink.write("\x0F");
      FAIL() << "no error";
    } catch (const base::DeviceError& e) {
      EXPECT_EQ(base::kPrinterNotReady, e.code());
    }
  }
}

TEST_F(PdfPrinterSinkTest, DirectoryGoneBeforeTheJobEndsFailsOnce) {
  if (!printer::pdfSupported()) GTEST_SKIP() << "built without cairo";
  fs::create_directory(dir_ / "out");
  auto sink = makeSink(dir_ / "out");
  sink.write("Seite 1\r\n");
  // fs::remove takes away a directory only when it is empty and throws otherwise, so this step
  // also shows that the sink has put nothing there before the job's end.
  fs::remove(dir_ / "out");
  try {
    sink.endJob("journal");
    FAIL() << "no error";
  } catch (const base::DeviceError& e) {
    EXPECT_EQ(base::kPrinterNotReady, e.code());
  }
  // The job is over either way.
  EXPECT_NO_THROW(sink.endJob("journal"));
}

}  // namespace
