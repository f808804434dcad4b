// One print job on its way to a PDF document, for the printers that make
// one per job (pdf:DIR, pdf|COMMAND): the job's bytes from its first byte
// to its end, the local time of that first byte, and the printout's title;
// at the end, the document of what the bytes print.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/local_time.h"
#include "printer/pdf_writer.h"

namespace printer {

class PdfJob {
 public:
  explicit PdfJob(std::function<base::LocalTime()> clock);

  bool open() const { return open_; }
  /// Takes bytes of the job; the first ones open it, stamped with the time.
  void add(std::string_view bytes);
  /// Names the printout (code page 437, "Kassajournal MÄRZ") until the job
  /// ends.
  void setTitle(std::string_view title);
  /// The printout's title (code page 437): the one set, else "kassabuch"
  /// and `label`.
  std::string title(std::string_view label) const;
  /// The time of the open job's first byte.
  const base::LocalTime& started() const { return started_; }

  /// Ends the job: its document, or nullopt when it holds no printable
  /// text (or no job is open), titled title(label). Throws base::DeviceError 27
  /// when the document cannot be made; the job is over either way.
  std::optional<std::string> finish(std::string_view label, PdfPaper paper);

 private:
  std::function<base::LocalTime()> clock_;
  bool open_ = false;
  base::LocalTime started_;
  std::string bytes_;
  std::string title_;
};

}  // namespace printer
