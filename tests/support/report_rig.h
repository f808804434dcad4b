// A report command run against fakes: an in-memory drive A:, a password
// answer and a drive lock the test sets, a printer that keeps its bytes,
// and standard output and error as strings. It counts how often the
// password was asked and the lock taken. The access password is 12345.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "app/password_hash.h"
#include "app/report_access.h"
#include "support/memory_diskette.h"
#include "support/memory_printer_sink.h"

namespace support {

struct ReportRig : testing::Test {
  using Command = int (*)(app::ReportContext&, const app::CommandArguments&);

  ReportRig() {
    // Hashing is slow on purpose: once for all tests.
    static const std::string hash = app::hashPassword("12345");
    settings.passwordHash = hash;
    settings.driveA = testing::TempDir();
  }

  int run(Command command, const app::CommandArguments& arguments) {
    app::ReportContext context{
        settings,
        [this] {
          ++passwordAsked;
          return password;
        },
        [this] {
          ++lockTaken;
          return driveFree;
        },
        diskette,
        printer,
        out,
        err,
        2024,
    };
    return command(context, arguments);
  }

  app::Settings settings;
  std::optional<std::string> password = "12345";
  bool driveFree = true;
  int passwordAsked = 0;
  int lockTaken = 0;
  support::MemoryDiskette diskette;
  support::MemoryPrinterSink sink;
  printer::PrinterSink* printer = &sink;
  std::ostringstream out, err;
};

}  // namespace support
