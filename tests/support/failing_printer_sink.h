// A printer that takes a number of bytes and then reports that it is off,
// for tests of a printout that fails at its first byte or in its middle.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/device_error.h"
#include "printer/printer_sink.h"

namespace support {

class FailingPrinterSink : public printer::PrinterSink {
 public:
  /// `limit` 0: a printer switched off, whose first byte fails.
  explicit FailingPrinterSink(std::size_t limit) : limit_(limit) {}
  void write(std::string_view bytes) override {
    if (bytes.size() > limit_) {
      throw base::DeviceError(base::kPrinterNotReady, "off");
    }
    limit_ -= bytes.size();
  }
  void endJob(std::string_view) override {}

 private:
  std::size_t limit_;
};

}  // namespace support
