// Where printer bytes go: a device or spool file, a command, or a PDF. A
// print job is every byte from the first one a dialogue sends until the
// program is back at the main menu (or ends).
#pragma once

#include <string>
#include <string_view>

namespace printer {

class PrinterSink {
 public:
  virtual ~PrinterSink() = default;

  /// Takes bytes of the current job, starting one when none is open.
  /// Throws base::DeviceError 27 when the printer cannot take them.
  virtual void write(std::string_view bytes) = 0;
  /// Ends the open job, if any: everything is delivered (flushed, the
  /// command waited for). `label` names the dialogue ("journal"). Throws
  /// base::DeviceError 27 when the job could not be delivered; the job is over
  /// either way.
  virtual void endJob(std::string_view label) = 0;
};

}  // namespace printer
