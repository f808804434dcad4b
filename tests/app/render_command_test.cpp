/*
 * Drives the render command through its argument list, as a shell would, and checks exit status,
 * the text on standard error and what lies on the disk afterwards. A test writes a spool file into
 * a temporary directory, runs the command, then reads the output back as bytes. Status 2 stands
 * for wrong arguments and 1 for a failed run. Tests that need a finished PDF skip themselves when
 * the build has no PDF support.
 */
#include "app/render_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "printer/pdf_writer.h"
#include "support/temp_directory.h"

namespace {
namespace fs = std::filesystem;

class RenderCommandTest : public testing::Test {
 protected:
  std::string spool(const std::string& bytes,
                    const std::string& name = "LPT1.prn") {
    std::string path = (dir_ / name).string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the command opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Runs the command and keeps what it said on standard error.
  int run(const std::vector<std::string>& args) {
    testing::internal::CaptureStderr();
    int status = app::runRenderCommand(args);
    // Fetching the text also ends the capture. gtest allows one capture of standard error at a
    // time, so the two calls must stay paired.
    stderr_ = testing::internal::GetCapturedStderr();
    return status;
  }

  std::string read(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  support::TempDirectory temp_{"render"};
  // Initialised from temp_, which must therefore stay declared above it.
  fs::path dir_ = temp_.path();
  std::string stderr_;
};

TEST_F(RenderCommandTest, WrongArgumentsShowTheUsage) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"LPT1.prn"}, {"LPT1.prn", "a.pdf", "b.pdf"}}) {
    EXPECT_EQ(2, run(args));
    EXPECT_EQ("usage: kassabuch render SPOOLFILE OUTPUT.pdf\n", stderr_);
  }
}

TEST_F(RenderCommandTest, SpoolFileBecomesOneSheetPer72LinesOrFormFeed) {
  if (!printer::pdfSupported()) GTEST_SKIP() << "built without cairo";
  // Two printouts appended to the spool file: 100 lines, then a journal
  // ending in its form feed, then a line of the next job.
  std::string bytes = "\x0F";
  for (int i = 0; i < 100; ++i) bytes += "Zeile\r\n";
  bytes += "SALDO\r\n\x0C\r\n\x0E\r\nnext\r\n";
  fs::path out = dir_ / "out.pdf";
  ASSERT_EQ(0, run({spool(bytes), out.string()}));
  EXPECT_EQ("", stderr_);
  std::string pdf = read(out);
  EXPECT_EQ("%PDF-", pdf.substr(0, 5));
  EXPECT_NE(std::string::npos, pdf.find("/Count 3")) << "three sheets";
  // The spool file and the PDF, no temporary file beside them.
  EXPECT_EQ(2, std::distance(fs::directory_iterator(dir_), {}));
}

TEST_F(RenderCommandTest, RandomBytesGiveAPdf) {
  if (!printer::pdfSupported()) GTEST_SKIP() << "built without cairo";
  // The fixed seed gives the same bytes at each run, so a failure can be repeated.
  std::mt19937 random(8);
  std::string bytes(200000, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  fs::path out = dir_ / "random.pdf";
  ASSERT_EQ(0, run({spool(bytes), out.string()}));
  EXPECT_EQ("%PDF-", read(out).substr(0, 5));
}

// There is no skip here: these failures must read the same in a build without PDF support.
TEST_F(RenderCommandTest, FailuresAreNamedAndLeaveTheOutputAlone) {
  fs::path out = dir_ / "out.pdf";
  std::ofstream(out) << "earlier";
  std::string missing = (dir_ / "missing.prn").string();
  std::string empty = spool("", "empty.prn");
  std::string blanks = spool("\x0F   \r\n\x0C\x1B[6w", "blanks.prn");
  struct Case {
    std::string spool, message;
  };
  const std::string noText = " holds no printable text; no PDF written\n";
  for (const Case& c : std::vector<Case>{
           {missing,
            "cannot read " + missing + ": No such file or directory\n"},
           {dir_.string(),
            "cannot read " + dir_.string() + ": Is a directory\n"},
           {empty, empty + noText},
           {blanks, blanks + noText}}) {
    SCOPED_TRACE(c.spool);
    EXPECT_EQ(1, run({c.spool, out.string()}));
    EXPECT_EQ("kassabuch render: " + c.message, stderr_);
    EXPECT_EQ("earlier", read(out));
  }
}

TEST_F(RenderCommandTest, OutputThatCannotBeWrittenIsNamed) {
  if (!printer::pdfSupported()) GTEST_SKIP() << "built without cairo";
  // The directory "no" is never created, so opening the output fails although the spool file is
  // good.
  std::string out = (dir_ / "no" / "out.pdf").string();
  EXPECT_EQ(1, run({spool("Seite 1\r\n"), out}));
  EXPECT_EQ(
      "kassabuch render: cannot write " + out + ": No such file or directory\n",
      stderr_);
}

}  // namespace
