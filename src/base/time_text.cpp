/*
 * Joins date and time as zero-padded fields, largest unit first, with the caller choosing the
 * separators after the date and within the time.
 */
#include "base/time_text.h"

#include <charconv>

namespace base {
namespace {

// `width` is a minimum: at width 2, 7 gives "07" but 123 stays "123".
void appendPadded(std::string& out, int value, int width) {
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  for (int pad = width - static_cast<int>(end - digits); pad > 0; --pad) {
    out += '0';
  }
  out.append(digits, end);
}

}  // namespace

std::string timeText(const LocalTime& t, char dateEnd, char timeSeparator) {
  std::string s;
  appendPadded(s, t.year, 4);
  s += '-';
  appendPadded(s, t.month, 2);
  s += '-';
  appendPadded(s, t.day, 2);
  s += dateEnd;
  appendPadded(s, t.hour, 2);
  s += timeSeparator;
  appendPadded(s, t.minute, 2);
  s += timeSeparator;
  appendPadded(s, t.second, 2);
  return s;
}

}  // namespace base
