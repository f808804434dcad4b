#include "printer/command_printer_sink.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/device_error.h"
#include "support/temp_directory.h"

namespace {
namespace fs = std::filesystem;
using base::DeviceError;
using printer::CommandPrinterSink;

class CommandPrinterSinkTest : public testing::Test {
 protected:
  void SetUp() override {
    out_ = (dir_ / "out").string();
    // The program must survive a reader that goes away without relying on
    // SIGPIPE being ignored.
    ::signal(SIGPIPE, SIG_DFL);
  }

  std::string output() {
    std::ifstream in(out_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  support::TempDirectory temp_{"kassabuch-lp"};
  fs::path dir_ = temp_.path();
  std::string out_;
};

// The code of the job's failure, at the write or at its end; 0 for none.
int runJob(CommandPrinterSink& sink, std::string_view bytes) {
  try {
    sink.write(bytes);
    sink.endJob("journal");
  } catch (const base::DeviceError& error) {
    return error.code();
  }
  return 0;
}

TEST_F(CommandPrinterSinkTest, EachJobRunsTheCommandOnceWithItsBytes) {
  CommandPrinterSink sink("cat >> '" + out_ + "'; printf '|' >> '" + out_ +
                          "'");
  std::string first("\x0F\x1B[6w\x00\xFF line\r\n", 14);
  sink.write(first.substr(0, 5));
  sink.write(first.substr(5));
  sink.endJob("journal");
  sink.endJob("nothing");  // no bytes, no run
  sink.write("\x0C");
  sink.endJob("end");
  EXPECT_EQ(first + "|\x0C|", output());
}

TEST_F(CommandPrinterSinkTest, NoBytesNoRun) {
  CommandPrinterSink sink("touch '" + out_ + "'");
  sink.endJob("journal");
  EXPECT_FALSE(fs::exists(out_));
}

TEST_F(CommandPrinterSinkTest, FailingCommandIsAPrinterNotReady) {
  for (std::string command : {"cat > /dev/null; exit 3",
                              "kassabuch-no-such-command", "kill -TERM $$"}) {
    SCOPED_TRACE(command);
    CommandPrinterSink sink(command);
    EXPECT_EQ(27, runJob(sink, "line\r\n"));
  }
}

TEST_F(CommandPrinterSinkTest, CommandThatStopsReadingFailsTheJobOnly) {
  CommandPrinterSink sink("head -c 1 > /dev/null; touch '" + out_ + "'");
  EXPECT_EQ(27, runJob(sink, std::string(1 << 20, 'x')));
  ASSERT_TRUE(fs::exists(out_));
  // The next job runs the command afresh.
  fs::remove(out_);
  EXPECT_EQ(0, runJob(sink, "x"));
  EXPECT_TRUE(fs::exists(out_));
}

TEST_F(CommandPrinterSinkTest, LargeJobArrivesWhole) {
  CommandPrinterSink sink("cat > '" + out_ + "'");
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i % 251);
  EXPECT_EQ(0, runJob(sink, bytes));
  EXPECT_EQ(bytes, output());
}

}  // namespace
