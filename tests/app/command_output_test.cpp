#include "app/command_output.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <thread>

namespace {

int openFull() { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); }

TEST(CommandOutput, EveryByteArrivesAndCloseEndsTheOutput) {
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));
  std::string arrived;
  std::thread reader([&arrived, fd = ends[0]] {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
      arrived.append(buffer, static_cast<std::size_t>(n));
    }
  });
  // Small pieces around one larger than what is gathered.
  std::string large(200000, 'x');
  app::CommandOutput out(ends[1]);
  out << "Satz;Datum\r\n";
  out.write(large.data(), static_cast<std::streamsize>(large.size()));
  out << 42 << '\n';
  app::Status closed = out.close();
  // The reader sees the end only when the output closed its descriptor.
  reader.join();
  ::close(ends[0]);
  EXPECT_TRUE(closed.ok()) << closed.message();
  EXPECT_EQ("Satz;Datum\r\n" + large + "42\n", arrived);
}

TEST(CommandOutput, FullDeviceIsToldWithItsReason) {
  // Gathered bytes fail only when handed on, at the close; a large piece
  // at once. Both are told by finishOutput.
  for (std::size_t size : {std::size_t{10}, std::size_t{1} << 20}) {
    SCOPED_TRACE(size);
    app::CommandOutput out(openFull());
    out << std::string(size, 'x');
    out << "more after the failure";
    EXPECT_EQ("cannot write standard output: No space left on device",
              app::finishOutput(out, app::kStandardOutputName).message());
    EXPECT_TRUE(out.bad());
  }
}

TEST(CommandOutput, OutputNeverWrittenIsLeftOpen) {
  // A command that never wrote to standard output (export --output FILE)
  // must not close a descriptor that may not be its own.
  int fd = openFull();
  {
    app::CommandOutput out(fd);
    EXPECT_TRUE(out.close().ok());
  }
  EXPECT_NE(-1, ::fcntl(fd, F_GETFD));
  ::close(fd);
}

TEST(CommandOutput, AnyOtherStreamIsFlushedAndCheckedForFailure) {
  std::ostringstream whole;
  whole << "Umsatzsteuer";
  EXPECT_TRUE(app::finishOutput(whole, "x").ok());
  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  app::Status failed = app::finishOutput(broken, app::kStandardOutputName);
  EXPECT_EQ(app::kExitFailure, failed.exitStatus());
  EXPECT_EQ("cannot write standard output: Input/output error",
            failed.message());
}

TEST(CommandOutput, FailedOutputOutranksTheCommandsEndAfterItsMessage) {
  struct EndCase {
    app::Status done;
    const char* told;
  };
  const EndCase cases[] = {
      {app::Status(), ""},
      // check's findings are listed already.
      {app::Status::exitWith(1), ""},
      {app::Status::failure(app::kExitNoReport, "drive A: is full"),
       "kassabuch: drive A: is full\n"},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.told);
    app::CommandOutput out(openFull());
    out << "Geprüft";
    std::ostringstream err;
    EXPECT_EQ(app::kExitFailure, app::tellWithOutput(out, err, c.done));
    EXPECT_EQ(std::string(c.told) +
                  "kassabuch: cannot write standard output: No space left on "
                  "device\n",
              err.str());
  }
  std::ostringstream whole, err;
  EXPECT_EQ(app::kExitNoReport,
            app::tellWithOutput(whole, err, app::Status::failure(5, "none")));
  EXPECT_EQ("kassabuch: none\n", err.str());
}

}  // namespace
