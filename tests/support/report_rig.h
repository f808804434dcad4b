// A report command run against fakes: an in-memory drive A: seen through
// the commands' read-only view, a password answer the test sets, a printer
// that keeps its bytes, and standard output and error as strings. It
// counts how often the password was asked. The access password is 12345.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "app/password_hash.h"
#include "app/report_access.h"
#include "app/report_diskette.h"
#include "base/cp437.h"
#include "support/memory_diskette.h"
#include "support/memory_printer_sink.h"
#include "support/month_file.h"

namespace support {

struct ReportRig : testing::Test {
  using Command = int (*)(app::ReportContext&, const app::CommandArguments&);

  ReportRig() {
    // Hashing is slow on purpose: once for all tests.
    static const std::string hash = *app::hashPassword("12345");
    settings.passwordHash = hash;
    settings.driveA = testing::TempDir();
  }

  /// The exports' March and the two cost centres of fixture::twoCentres
  /// as the setup saves them.
  void putMarchAndTwoCentres() {
    using namespace base::literals;
    diskette.setFile("MÄRZ", fixture::monthFile(fixture::marchBookings()));
    diskette.setFile("AUFZÄHL", " 2 \r\n");
    diskette.setFile(
        "AUFTEIL",
        std::string("Büro\r\nBedarf\r\n\r\nMiete\r\nPacht\r\n\r\n"_cp));
    diskette.setFile("KURZ", std::string("BÜRO\r\nMiete\r\n"_cp));
  }

  int run(Command command, const app::CommandArguments& arguments) {
    // A view of its own for each run, as each command of the program has.
    app::ReportDiskette view{diskette};
    app::ReportContext context{
        settings,
        [this] {
          ++passwordAsked;
          return password;
        },
        view,
        printer,
        *standardOutput,
        err,
        2024,
        outIsTerminal,
    };
    return command(context, arguments);
  }

  app::Settings settings;
  std::optional<std::string> password = "12345";
  /// Whether the command's standard output is taken for a terminal.
  bool outIsTerminal = false;
  int passwordAsked = 0;
  support::MemoryDiskette diskette;
  support::MemoryPrinterSink sink;
  printer::PrinterSink* printer = &sink;
  std::ostringstream out, err;
  /// What the command takes for its standard output; `out` unless a test
  /// gives it one that fails.
  std::ostream* standardOutput = &out;
};

}  // namespace support
