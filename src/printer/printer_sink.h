// Where printer bytes go: a device or spool file, a command, a PDF, or
// memory in tests. A print job is every byte from the first one a dialogue
// sends until the program is back at the main menu (or ends).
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
};

/// Keeps every byte; for tests and benchmarks.
class MemoryPrinterSink : public PrinterSink {
 public:
  void write(std::string_view bytes) override { bytes_.append(bytes); }
  void endJob(std::string_view label) override {
    if (jobOpen()) jobs_.push_back(label.empty() ? "job" : std::string(label));
    jobStart_ = bytes_.size();
  }
  const std::string& bytes() const { return bytes_; }
  void clear() {
    bytes_.clear();
    jobStart_ = 0;
    jobs_.clear();
  }
  /// Labels of the jobs ended so far that held bytes.
  const std::vector<std::string>& jobs() const { return jobs_; }

 private:
  bool jobOpen() const { return bytes_.size() > jobStart_; }
  std::string bytes_;
  std::size_t jobStart_ = 0;
  std::vector<std::string> jobs_;
};

}  // namespace printer
