// A printer that keeps every byte in memory, for tests and benchmarks:
// what a dialogue printed, and the labels of the jobs it ended.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "printer/printer_sink.h"

namespace support {

class MemoryPrinterSink : public printer::PrinterSink {
 public:
  void write(std::string_view bytes) override { bytes_.append(bytes); }
  void endJob(std::string_view label) override {
    if (jobOpen()) jobs_.push_back(label.empty() ? "job" : std::string(label));
    jobStart_ = bytes_.size();
  }
  void setJobTitle(std::string_view title) override { title_ = title; }
  const std::string& bytes() const { return bytes_; }
  void clear() {
    bytes_.clear();
    jobStart_ = 0;
    jobs_.clear();
    title_.clear();
  }
  /// The last title a job was given (code page 437).
  const std::string& title() const { return title_; }
  /// Labels of the jobs ended so far that held bytes.
  const std::vector<std::string>& jobs() const { return jobs_; }

 private:
  bool jobOpen() const { return bytes_.size() > jobStart_; }
  std::string bytes_;
  std::size_t jobStart_ = 0;
  std::vector<std::string> jobs_;
  std::string title_;
};

}  // namespace support
