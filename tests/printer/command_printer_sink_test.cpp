#include "printer/command_printer_sink.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/device_error.h"
#include "support/process_group.h"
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

// The reason a print command gives is its last words on standard error:
// kept for the job that failed, without what cannot be shown, and only so
// much of a command that talks without end.
TEST_F(CommandPrinterSinkTest, FailedJobKeepsTheLastLinesOfStandardError) {
  struct ErrorCase {
    const char* command;
    std::string said;
  };
  const ErrorCase cases[] = {
      {"cat >/dev/null; echo 'lp: The printer or class does not exist.' >&2;"
       " exit 1",
       "lp: The printer or class does not exist."},
      {"seq 1 100 >&2; printf '\\n  \\n' >&2; exit 2", "97\n98\n99\n100"},
      // Of a line longer than what is kept nothing is told, not even its
      // end.
      {"head -c 3000000 /dev/zero | tr '\\0' x >&2; echo >&2; echo last >&2; "
       "exit 1",
       "last"},
      {"for i in 1 2; do head -c 400 /dev/zero | tr '\\0' x >&2; echo >&2; "
       "done; exit 1",
       std::string(300, 'x') + "\n" + std::string(300, 'x')},
      {"printf '\\033[2Jwiped\\tout\\r\\n' >&2; exit 1", "?[2Jwiped out?"},
      {"kassabuch-no-such-command",
       "sh: 1: kassabuch-no-such-command: not found"},
      {"cat > /dev/null; exit 1", ""},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.command);
    CommandPrinterSink sink(c.command);
    EXPECT_EQ(27, runJob(sink, "line\r\n"));
    EXPECT_EQ(c.said, sink.failureOutput());
  }
  // A job that goes through has nothing to explain.
  CommandPrinterSink sink("read line; echo \"$line\" >&2; test \"$line\" = ok");
  EXPECT_EQ(27, runJob(sink, "no\n"));
  EXPECT_EQ("no", sink.failureOutput());
  EXPECT_EQ(0, runJob(sink, "ok\n"));
  EXPECT_EQ("", sink.failureOutput());
}

// The job reached the command without a name of its own. The title is in
// the command's environment, whether it came before the first byte (the
// print command) or after it (the dialogues ask the month once the
// printer is on), in place of one the program was given, and as a value
// only: what it holds never runs.
TEST_F(CommandPrinterSinkTest, CommandFindsTheJobTitleInItsEnvironment) {
  struct TitleCase {
    const char* name;
    bool beforeFirstByte;
    std::string title;
    std::string seen;
  };
  const TitleCase cases[] = {
      {"before", true, "Kassajournal M\x8ERZ", "Kassajournal MÄRZ"},
      {"after", false, "Verteiler M\x8ERZ", "Verteiler MÄRZ"},
      {"untitled", false, "", "kassabuch journal"},
      {"outside text", true, "$(touch pwned) `touch pwned` \"'",
       "$(touch pwned) `touch pwned` \"'"},
  };
  ::setenv("KASSABUCH_TITLE", "the program's own", 1);
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.name);
    CommandPrinterSink sink("cd '" + dir_.string() +
                            "' && env | grep -c '^KASSABUCH_TITLE=' > count; "
                            "printf %s \"$KASSABUCH_TITLE\" > '" +
                            out_ + "'; cat > /dev/null");
    if (c.beforeFirstByte) sink.setJobTitle(c.title);
    sink.write("\x0F");
    if (!c.beforeFirstByte && !c.title.empty()) sink.setJobTitle(c.title);
    sink.write("line\r\n");
    sink.endJob("journal");
    EXPECT_EQ(c.seen, output());
    EXPECT_EQ("1\n", temp_.get("count"));
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
  }
  // The program's own environment stays as it was.
  EXPECT_STREQ("the program's own", std::getenv("KASSABUCH_TITLE"));
  ::unsetenv("KASSABUCH_TITLE");
}

// What a command said was kept only until the next job, and the screen
// program, which cannot show it, never told it. The last failing jobs'
// words are kept for the run's end, each once, the oldest given up first.
TEST_F(CommandPrinterSinkTest, RunKeepsWhatTheLastFailingJobsSaid) {
  CommandPrinterSink sink(
      "read word; test \"$word\" = ok && exit 0; "
      "test -n \"$word\" && echo \"lp: $word\" >&2; exit 1");
  for (const char* word : {"one\n", "two\n", "two\n", "ok\n", "two\n", "\n",
                           "three\n", "four\n"}) {
    runJob(sink, word);
  }
  EXPECT_EQ((std::vector<std::string>{"lp: two", "lp: three", "lp: four"}),
            sink.failuresSaid());
}

// A command that says something for every line it reads fills its error
// pipe long before the job is written; it must not wait for the program
// while the program waits for it.
// A signal while the program waited for a command that never ends left
// the program waiting, holding the drive: the stop check ends the command,
// and all it started, and then the program goes on stopping.
TEST_F(CommandPrinterSinkTest, StopWhileWaitingEndsTheCommandAndAllItStarted) {
  const std::string pidFile = (dir_ / "pid").string();
  support::ChildSubreaper subreaper;
  ASSERT_TRUE(subreaper.ok());
  for (bool large : {false, true}) {
    SCOPED_TRACE(large ? "waiting to write" : "waiting for the end");
    std::filesystem::remove(pidFile);
    int checks = 0;
    CommandPrinterSink sink("echo $$ > " + pidFile + "; sleep 1000", [&checks] {
      // About a tenth of a second of waiting.
      if (++checks > 5) throw std::runtime_error("stop");
    });
    auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(
        {
          // More than a pipe holds: the write itself waits.
          sink.write(std::string(large ? 1 << 20 : 10, 'x'));
          sink.endJob("journal");
        },
        std::runtime_error);
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::seconds(5));
    std::ifstream in(pidFile);
    pid_t group = 0;
    in >> group;
    ASSERT_GT(group, 0);
    // The sleep needs only the moment a signal takes to end it; one that
    // was never sent leaves it sleeping past any patience.
    EXPECT_TRUE(support::groupEndedOrKilled(group, std::chrono::seconds(2)));
    // The sink is over its job; the end of the run ends nothing more.
    sink.endJob("stopped");
  }
}

// A signal that came while the program made a printout, away from any
// wait for the command, was seen only once the command had read the whole
// job, which a print spooler submits at once. A stop before a job starts
// no command; one before the job's end ends the command before it reads
// the end of its input.
TEST_F(CommandPrinterSinkTest, StopBeforeTheEndOfAJobNeverHandsItOnWhole) {
  const std::string whole = (dir_ / "whole").string();
  bool stop = true;
  CommandPrinterSink sink("while read line; do :; done; echo > " + whole,
                          [&stop] {
                            if (stop) throw std::runtime_error("stop");
                          });
  EXPECT_THROW(sink.write("line\n"), std::runtime_error);
  stop = false;
  sink.write("line\n");
  stop = true;
  EXPECT_THROW(sink.endJob("journal"), std::runtime_error);
  EXPECT_FALSE(fs::exists(whole));
  stop = false;
  EXPECT_EQ(0, runJob(sink, "line\n"));
  EXPECT_TRUE(fs::exists(whole));
}

TEST_F(CommandPrinterSinkTest, TalkativeCommandTakesALargeJob) {
  CommandPrinterSink sink("tee /dev/stderr > '" + out_ + "'");
  std::string bytes;
  for (int i = 0; i < 40000; ++i)
    bytes += "Zeile " + std::to_string(i) + "\r\n";
  EXPECT_EQ(0, runJob(sink, bytes));
  EXPECT_EQ(bytes, output());
}

TEST_F(CommandPrinterSinkTest, LargeJobArrivesWhole) {
  CommandPrinterSink sink("cat > '" + out_ + "'");
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i % 251);
  EXPECT_EQ(0, runJob(sink, bytes));
  EXPECT_EQ(bytes, output());
}

}  // namespace
