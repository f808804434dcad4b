/*
 * Checks how choosePrinter() turns a setting into a sink. Each parameterised case sends one short
 * job through the chosen sink and looks in a temporary directory for the raw bytes or a PDF. The
 * last test gives settings that lack a target and expects an error text in place of a sink.
 */
#include "printer/printer_setting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "printer/pdf_writer.h"
#include "support/temp_directory.h"

namespace {
namespace fs = std::filesystem;

// Where a job sent through the chosen printer ends up, under the test's
// directory.
enum class Lands { kInFile, kInPdf, kAsPdfIn };

struct FormCase {
  const char* setting;  // "@" stands for the test's directory
  Lands lands;
  const char* file;  // the file that receives the bytes or the PDF
};

// GoogleTest finds this by argument-dependent lookup and shows the setting in place of the
// struct's raw bytes.
void PrintTo(const FormCase& c, std::ostream* out) { *out << c.setting; }

class PrinterSettingForms : public testing::TestWithParam<FormCase> {
 protected:
  std::string withDirectory(std::string text) const {
    // Runs until no "@" is left: with the directory /tmp/x, "|cat > @/out" becomes "|cat >
    // /tmp/x/out".
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) {
      text.replace(at, 1, temp_.string());
    }
    return text;
  }

  support::TempDirectory temp_{"printer-setting"};
};

TEST_P(PrinterSettingForms, JobReachesWhatTheSettingNames) {
  const FormCase& c = GetParam();
  // Raw bytes need no PDF support, so the kInFile cases run in every build.
  if (c.lands != Lands::kInFile && !printer::pdfSupported()) {
    GTEST_SKIP() << "built without cairo";
  }
  printer::PrinterChoice choice =
      printer::choosePrinter(withDirectory(c.setting));
  ASSERT_TRUE(choice.sink) << choice.error;
  EXPECT_EQ("", choice.error);
  choice.sink->write("Seite 1\r\n");
  // The result is read straight after this call, so a command behind a pipe must have finished its
  // output when endJob() returns.
  choice.sink->endJob("journal");
  if (c.lands == Lands::kInFile) {
    EXPECT_EQ("Seite 1\r\n", temp_.get(c.file));
  } else if (c.lands == Lands::kAsPdfIn) {
    EXPECT_EQ("%PDF-", temp_.get(c.file).substr(0, 5));
  } else {
    // The case gives no file name here, so the PDFs are counted by extension; each comparison adds
    // 0 or 1.
    int pdfs = 0;
    for (const auto& entry : fs::directory_iterator(temp_.path())) {
      pdfs += entry.path().extension() == ".pdf";
    }
    EXPECT_EQ(1, pdfs);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PrinterSettingForms,
    testing::Values(
        FormCase{"@/LPT1.prn", Lands::kInFile, "LPT1.prn"},
        // Only a "|" or "pdf:" at the very start names another form.
        FormCase{"@/a|b", Lands::kInFile, "a|b"},
        FormCase{"@/pdf", Lands::kInFile, "pdf"},
        FormCase{"|cat > @/out", Lands::kInFile, "out"},
        // The rest of the line is the command, pipes and all.
        FormCase{"|cat | cat > '@/o u t'", Lands::kInFile, "o u t"},
        FormCase{"pdf:@", Lands::kInPdf, nullptr},
        FormCase{"pdf:@/", Lands::kInPdf, nullptr},
        FormCase{"pdf|cat > @/out", Lands::kAsPdfIn, "out"},
        FormCase{"pdf|cat | cat > '@/o u t'", Lands::kAsPdfIn, "o u t"}));

TEST(PrinterSetting, FormWithoutItsTargetIsRefusedWithAReason) {
  struct BadCase {
    const char* setting;
    const char* error;
  };
  // Blanks and tabs after the bar do not count as a command, and the message leaves them out: "|
  // \t " is reported as "|".
  for (const BadCase& c :
       {BadCase{"|", "printer \"|\" names no command"},
        BadCase{"| \t ", "printer \"|\" names no command"},
        BadCase{"pdf:", "printer \"pdf:\" names no directory"},
        BadCase{"pdf|", "printer \"pdf|\" names no command"},
        BadCase{"pdf| \t", "printer \"pdf|\" names no command"}}) {
    SCOPED_TRACE(c.setting);
    printer::PrinterChoice choice = printer::choosePrinter(c.setting);
    EXPECT_FALSE(choice.sink);
    EXPECT_EQ(c.error, choice.error);
  }
}

}  // namespace
