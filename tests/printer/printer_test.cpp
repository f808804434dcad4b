#include "printer/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/device_error.h"
#include "printer/file_printer_sink.h"
#include "support/memory_printer_sink.h"
#include "support/printer_text.h"
#include "support/temp_directory.h"

namespace {

class PrinterTest : public testing::Test {
 protected:
  /// What reached the printer, with every byte held passed on.
  const std::string& sent() {
    printer.flush();
    return sink.bytes();
  }

  support::MemoryPrinterSink sink;
  printer::Printer printer{sink};
};

TEST_F(PrinterTest, LineReachingTheWidthGoesOnInTheNextLine) {
  printer.setPrinterWidth(80);
  printer.printLine(std::string(100, 'x'));
  EXPECT_EQ(std::string(80, 'x') + "\r\n" + std::string(20, 'x') + "\r\n",
            sent());
}

TEST_F(PrinterTest, ExactWidthLineGetsOneLineEnd) {
  printer.setPrinterWidth(80);
  printer.printLine(std::string(80, 'x'));
  EXPECT_EQ(std::string(80, 'x') + "\r\n", sent());
}

TEST_F(PrinterTest, ControlBytesGoUnchangedAndTakeNoColumn) {
  // ESC takes no column; the "[6w" after it does, as the old runtime
  // counted it.
  printer.setPrinterWidth(7);
  printer.printText("\x0F\x0E");
  printer.printText("\x1B[6w");
  printer.printLine("abcd");
  EXPECT_EQ("<SI><SO><ESC>[6wabcd|\n", support::printerText(sent()));
  printer.printText("\r");
  EXPECT_EQ(1, printer.column());
}

TEST_F(PrinterTest, EndOfWorkLineIsFourteenThirteenTen) {
  printer.setPrinterWidth(80);
  printer.printLine(std::string(1, printer::kDoubleWidth));
  EXPECT_EQ("<SO>|\n", support::printerText(sent()));
}

TEST_F(PrinterTest, TabToBlanksUpToColumnOrEndsLineFirst) {
  printer.printText("ab");
  printer.tabTo(5);
  EXPECT_EQ(5, printer.column());
  printer.printText("cdefg");
  printer.tabTo(3);
  EXPECT_EQ("ab  cdefg\r\n  ", sent());
}

TEST_F(PrinterTest, TextKeepsColumnAcrossCalls) {
  printer.setPrinterWidth(5);
  printer.printText("abc");
  printer.printText("def");
  EXPECT_EQ("abcde\r\nf", sent());
  EXPECT_EQ(2, printer.column());
}

// The fast way for a field that fits the line must not take a column that
// a narrower width left past the line for one within it.
TEST_F(PrinterTest, NarrowerWidthEndsTheLineBeforeTheNextCharacter) {
  printer.printText("abcdef");
  printer.setPrinterWidth(3);
  printer.printText("xy");
  EXPECT_EQ("abcdef\r\nxy", sent());
  EXPECT_EQ(3, printer.column());
}

/// Keeps each write apart; while `off`, every write and job end fails.
class RecordingSink : public printer::PrinterSink {
 public:
  void write(std::string_view bytes) override {
    if (off) throw base::DeviceError(base::kPrinterNotReady, "off");
    writes.emplace_back(bytes);
  }
  void endJob(std::string_view label) override {
    endedJobs.emplace_back(label);
    if (off) throw base::DeviceError(base::kPrinterNotReady, "off");
  }
  std::string all() const {
    std::string bytes;
    for (const std::string& piece : writes) bytes += piece;
    return bytes;
  }

  bool off = false;
  std::vector<std::string> writes;
  std::vector<std::string> endedJobs;
};

TEST(PrinterBundles, FirstBytesOfAJobGoAtOnceAndTheRestAtItsEnd) {
  RecordingSink sink;
  printer::Printer printer(sink);
  printer.printText("\x0F");
  EXPECT_EQ(std::vector<std::string>{"\x0F"}, sink.writes);
  printer.printLine("abc");
  printer.tabTo(4);
  EXPECT_EQ(1u, sink.writes.size());
  printer.endJob("journal");
  EXPECT_EQ((std::vector<std::string>{"\x0F", "abc\r\n   "}), sink.writes);
  EXPECT_EQ(std::vector<std::string>{"journal"}, sink.endedJobs);
  // The next job's first bytes go at once again.
  printer.printLine("x");
  EXPECT_EQ("x\r\n", sink.writes.back());
}

// A printout far longer than what the printer holds, with runs of blanks
// and a text longer than it on a wide line: the same bytes, in few writes.
TEST(PrinterBundles, LongPrintoutGoesOnInBundlesOfTheSameBytes) {
  RecordingSink sink;
  printer::Printer printer(sink);
  std::string expected;
  printer.setPrinterWidth(135);
  for (int line = 0; line < 1000; ++line) {
    std::string text = std::to_string(line);
    printer.printText(text);
    printer.tabTo(100);
    printer.printLine("x");
    expected += text + std::string(99 - text.size(), ' ') + "x\r\n";
  }
  printer.setPrinterWidth(20000);
  const std::string wide(3 * printer::Printer::kHeldBytes, 'w');
  printer.printText(wide);
  printer.tabTo(19999);
  printer.printText("\x0C");
  expected += wide + std::string(19998 - wide.size(), ' ') + "\x0C";
  printer.endJob("long");
  EXPECT_EQ(expected, sink.all());
  EXPECT_LE(sink.writes.size(),
            2 + 2 * expected.size() / printer::Printer::kHeldBytes);
}

TEST(PrinterBundles, FailedPassingOnLosesTheHeldBytesAndTellsAtOnceAgain) {
  RecordingSink sink;
  printer::Printer printer(sink);
  printer.printText("\x0F");
  printer.printLine("lost");
  sink.off = true;
  try {
    printer.flush();
    ADD_FAILURE() << "the printer failure was lost";
  } catch (const base::DeviceError& error) {
    EXPECT_EQ(base::kPrinterNotReady, error.code());
  }
  sink.off = false;
  printer.printLine("again");
  EXPECT_EQ((std::vector<std::string>{"\x0F", "again\r\n"}), sink.writes);
}

TEST(PrinterBundles, JobEndsEvenWhenPassingOnFails) {
  RecordingSink sink;
  printer::Printer printer(sink);
  printer.printText("\x0F");
  printer.printLine("lost");
  sink.off = true;
  EXPECT_THROW(printer.endJob("journal"), base::DeviceError);
  EXPECT_EQ(std::vector<std::string>{"journal"}, sink.endedJobs);
  sink.off = false;
  printer.endJob("empty");
  EXPECT_EQ(std::vector<std::string>{"\x0F"}, sink.writes);
}

TEST(PrinterBundles, WhatIsHeldReachesTheSinkWhenThePrinterGoes) {
  RecordingSink sink;
  {
    printer::Printer printer(sink);
    printer.printText("a");
    printer.printLine("b");
  }
  EXPECT_EQ("ab\r\n", sink.all());
}

// A stop signal broke a print job off; the printer, going as the stack
// unwound, handed its held bytes to a sink whose stop check threw again,
// and a second exception in flight ends the program at once.
TEST(PrinterBundles, PrinterGoingWhileAnExceptionUnwindsPassesNothingOn) {
  struct StopCheckingSink : RecordingSink {
    void write(std::string_view bytes) override {
      if (stopped) throw std::runtime_error("stop");
      RecordingSink::write(bytes);
    }
    bool stopped = false;
  } sink;
  EXPECT_THROW(
      {
        printer::Printer printer(sink);
        printer.printText("a");
        printer.printLine("b");
        sink.stopped = true;
        throw std::runtime_error("stop");
      },
      std::runtime_error);
  EXPECT_EQ("a", sink.all());
}

class FilePrinterSinkTest : public testing::Test {
 protected:
  std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int codeOf(printer::FilePrinterSink& sink) {
    try {
      printer::Printer printer(sink);
      printer.printLine("x");
      printer.endJob("test");
    } catch (const base::DeviceError& error) {
      return error.code();
    }
    return 0;
  }

  support::TempDirectory temp_{"kb-printer"};
  std::string dir_ = temp_.string();
};

TEST_F(FilePrinterSinkTest, AppendsEachJobAndOpensOnlyAtTheFirstByte) {
  std::string path = dir_ + "/LPT1.prn";
  { std::ofstream(path, std::ios::binary) << "old\r\n"; }
  printer::FilePrinterSink sink(path);
  printer::Printer printer(sink);
  printer.printLine("one");
  printer.endJob("journal");
  EXPECT_EQ("old\r\none\r\n", contents(path));

  // Between jobs the file is closed: a spool file taken away is made anew.
  std::filesystem::rename(path, dir_ + "/taken");
  printer.endJob("empty");
  EXPECT_FALSE(std::filesystem::exists(path));
  printer.printLine("two");
  printer.endJob("journal");
  EXPECT_EQ("two\r\n", contents(path));
}

TEST_F(FilePrinterSinkTest, UnusablePathIsPrinterNotReady) {
  printer::FilePrinterSink missingDirectory(dir_ + "/no/such/LPT1.prn");
  EXPECT_EQ(base::ErrorCode::kPrinterNotReady, codeOf(missingDirectory));
  printer::FilePrinterSink directory(dir_);
  EXPECT_EQ(base::ErrorCode::kPrinterNotReady, codeOf(directory));
  if (access("/dev/full", W_OK) == 0) {
    printer::FilePrinterSink full("/dev/full");
    EXPECT_EQ(base::ErrorCode::kPrinterNotReady, codeOf(full));
  }
}

// A FIFO that nobody reads blocked the program in its open for ever.
TEST_F(FilePrinterSinkTest, FifoWithoutReaderIsNotReadyAndWithOneTakesTheJob) {
  std::string fifo = dir_ + "/printer.fifo";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  printer::FilePrinterSink sink(fifo);
  EXPECT_EQ(base::ErrorCode::kPrinterNotReady, codeOf(sink));
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(0, codeOf(sink));
  char got[8] = {};
  EXPECT_EQ(3, ::read(reader, got, sizeof got));
  EXPECT_EQ(std::string("x\r\n"), std::string(got, 3));
  ::close(reader);
}

TEST_F(FilePrinterSinkTest, SpoolFileItMakesIsPrivate) {
  mode_t umask = ::umask(022);
  printer::FilePrinterSink sink(dir_ + "/LPT1.prn");
  EXPECT_EQ(0, codeOf(sink));
  ::umask(umask);
  EXPECT_EQ(std::filesystem::perms(0600),
            std::filesystem::status(dir_ + "/LPT1.prn").permissions());
}

TEST_F(FilePrinterSinkTest, PrinterThatComesBackTakesTheNextJob) {
  std::string sub = dir_ + "/spool";
  printer::FilePrinterSink sink(sub + "/LPT1.prn");
  EXPECT_EQ(base::ErrorCode::kPrinterNotReady, codeOf(sink));
  std::filesystem::create_directory(sub);
  EXPECT_EQ(0, codeOf(sink));
  EXPECT_EQ("x\r\n", contents(sub + "/LPT1.prn"));
}

}  // namespace

namespace {

// Runs of text are scanned eight bytes at a time: a control byte at any
// place of a long text still goes through unchanged and takes no column,
// and the width still ends the line at its column.
TEST(PrinterRuns, ControlBytesAnywhereInALongTextTakeNoColumn) {
  for (std::size_t at = 0; at <= 20; ++at) {
    SCOPED_TRACE(at);
    support::MemoryPrinterSink sink;
    printer::Printer printer(sink);
    std::string text(20, 'a');
    text.insert(at, 1, printer::kCondensed);
    printer.printText(text);
    EXPECT_EQ(text, sink.bytes());
    EXPECT_EQ(21, printer.column());
  }
  support::MemoryPrinterSink sink;
  printer::Printer printer(sink);
  printer.setPrinterWidth(10);
  printer.printText(std::string(9, 'b') + "\x0e" + std::string(3, 'c'));
  EXPECT_EQ("bbbbbbbbb<SO>c|\ncc", support::printerText(sink.bytes()));
}

}  // namespace
