#include "printer/pdf_command_printer_sink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/device_error.h"
#include "printer/pdf_writer.h"
#include "printer/printer.h"
#include "support/pdf_info.h"
#include "support/temp_directory.h"

namespace {
namespace fs = std::filesystem;

class PdfCommandPrinterSinkTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!printer::pdfSupported()) GTEST_SKIP() << "built without cairo";
  }
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  // A command that keeps each document it is given in a file of its own.
  std::string keepingCommand() const {
    return "cat > \"$(mktemp -p '" + temp_.string() + "' job-XXXXXX)\"";
  }

  support::TempDirectory temp_{"pdf-command"};
};

TEST_F(PdfCommandPrinterSinkTest, EachPrintedJobGoesToTheCommandAsOneA4Pdf) {
  printer::PdfCommandPrinterSink sink(keepingCommand(),
                                      [] { return base::LocalTime{}; });
  printer::Printer printer(sink);
  printer.printText("\x0F");
  printer.setJobTitle("Kassajournal M\x8ERZ");
  printer.printLine("Seite 1");
  printer.printText("\x0C");
  printer.printLine("Seite 2");
  printer.endJob("journal");
  // The end of work's closing line, and a job with nothing at all.
  printer.printLine("\x0E");
  printer.endJob("end");
  printer.endJob("nothing");
  printer.printLine("Verteiler");
  printer.endJob("distribution");

  std::set<std::string> jobs = files();
  ASSERT_EQ(2u, jobs.size());
  if (!support::havePdfInfo()) GTEST_SKIP() << "pdfinfo is missing";
  std::set<std::string> titles;
  for (const std::string& job : jobs) {
    std::string path = (temp_.path() / job).string();
    EXPECT_EQ("595.276 x 841.89 pts (A4)", support::pdfInfo(path, "Page size"));
    titles.insert(support::pdfInfo(path, "Title") + " " +
                  support::pdfInfo(path, "Pages"));
  }
  // A job that was given no title is called after its dialogue.
  EXPECT_EQ((std::set<std::string>{"Kassajournal MÄRZ 2",
                                   "kassabuch distribution 1"}),
            titles);
}

TEST_F(PdfCommandPrinterSinkTest, FailingCommandIsPrinterNotReadyAndSaysWhy) {
  for (const char* command :
       {"cat > /dev/null; echo 'lp: The printer or class does not exist.' >&2;"
        " exit 1",
        // Stops reading at once: the document is larger than a pipe holds.
        "echo 'lp: The printer or class does not exist.' >&2; exit 1"}) {
    SCOPED_TRACE(command);
    printer::PdfCommandPrinterSink sink(command);
    printer::Printer printer(sink);
    // The job waits for its end before anything runs.
    printer.printLine(std::string(5000, 'x'));
    try {
      printer.endJob("journal");
      ADD_FAILURE() << "no error";
    } catch (const base::DeviceError& error) {
      EXPECT_EQ(base::kPrinterNotReady, error.code());
    }
    EXPECT_EQ("lp: The printer or class does not exist.", sink.failureOutput());
    EXPECT_EQ(std::vector<std::string>{sink.failureOutput()},
              sink.failuresSaid());
  }
}

// The command's environment names the job as the document names itself.
TEST_F(PdfCommandPrinterSinkTest, CommandFindsTheDocumentTitle) {
  printer::PdfCommandPrinterSink sink(
      "printf '%s\\n' \"$KASSABUCH_TITLE\" >> '" + temp_.string() +
          "/titles'; cat > /dev/null",
      [] { return base::LocalTime{}; });
  printer::Printer printer(sink);
  printer.printText("\x0F");
  printer.setJobTitle("Kassajournal M\x8ERZ");
  printer.printLine("Seite 1");
  printer.endJob("journal");
  printer.printLine("Verteiler");
  printer.endJob("distribution");
  EXPECT_EQ("Kassajournal MÄRZ\nkassabuch distribution\n", temp_.get("titles"));
}

}  // namespace
