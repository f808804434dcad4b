// Where printer bytes go: a device or spool file, a command, or a PDF. A
// print job is every byte from the first one a dialogue sends until the
// program is back at the main menu (or ends).
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

  /// Names the printout of the current job (code page 437, "Kassajournal
  /// MÄRZ") until it ends, for printers that make documents; the others
  /// ignore it.
  virtual void setJobTitle(std::string_view /*title*/) {}
  /// What the printer itself said about the last job that failed (a print
  /// command's last lines of standard error, as it wrote them, without
  /// control characters), for a message that explains the failure; empty
  /// when it said nothing or the last job went through.
  virtual std::string failureOutput() const { return {}; }
  /// What the printer said about the last few jobs that failed while it
  /// served, oldest first, each as failureOutput() gave it (a job that
  /// failed in the same words as the one before is kept once): for the
  /// end of the screen program, where a message under the screen would
  /// have torn it.
  virtual std::vector<std::string> failuresSaid() const { return {}; }
};

/// What a printer that names its jobs calls one that was given no title:
/// "kassabuch" and the job's label ("kassabuch journal").
inline std::string untitledJobTitle(std::string_view label) {
  return "kassabuch " + std::string(label);
}

}  // namespace printer
