// A local time as text, in the forms file names and PDFs need: a print
// job's or a kept deletion's "2026-03-31_18-05-12" and the creation date's
// ISO 8601 "2026-03-31T18:05:12". Digits are padded with zeros, never
// locale-dependent.
#pragma once

#include <string>

#include "base/local_time.h"

namespace base {

/// "YYYY-MM-DD", then `dateEnd`, then the hour, minute and second with
/// `timeSeparator` between them.
std::string timeText(const LocalTime& t, char dateEnd, char timeSeparator);

}  // namespace base
