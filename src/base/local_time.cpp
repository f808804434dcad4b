/*
 * Reads the system clock and turns tm's years since 1900 and zero-based months into calendar
 * numbers.
 */
#include "base/local_time.h"

#include <time.h>

namespace base {

LocalTime systemLocalTime() {
  time_t now = ::time(nullptr);
  struct tm parts = {};
  localtime_r(&now, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

}  // namespace base
