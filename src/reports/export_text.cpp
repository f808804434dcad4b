/*
 * Turns fields of the month file into text that an export can print. fieldText does the decoding,
 * and shortNameOf and dateWarning build on it; appendQuoted does the doubling for the csv fields
 * that need quotes. The functions keep no state of their own, but dateWarning works on the
 * caller's BookingDates.
 */
#include "reports/export_text.h"

#include <algorithm>
#include <cstdint>

#include "base/blanks.h"
#include "base/cp437.h"
#include "base/translation.h"

namespace reports {

std::string fieldText(const std::string& cp437) {
  // A field of nothing but blanks and zero bytes has no last character to keep and comes back
  // empty; blanks at the start stay.
  std::size_t end = cp437.find_last_not_of(std::string_view(" \0", 2));
  std::string out;
  if (end == std::string::npos) return out;
  out.reserve(end + 1);
  for (std::size_t i = 0; i <= end; ++i) {
    auto b = static_cast<std::uint8_t>(cp437[i]);
    if (b >= 32 && b < 128) {
      out += static_cast<char>(b);
    } else {
      out += base::codePointToUtf8(base::cp437ToUnicode(b));
    }
  }
  return out;
}

std::size_t textWidth(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(
      utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void appendCsvField(std::string& out, std::string_view text) {
  // A text with none of these goes out bare: 12,50 stays as it is, while a;b is quoted.
  if (text.find_first_of(";\"\r\n") == std::string::npos) {
    out += text;
    return;
  }
  appendQuoted(out, text);
}

void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string csvField(const std::string& text) {
  std::string out;
  appendCsvField(out, text);
  return out;
}

std::string withComma(std::string decimal) {
  std::replace(decimal.begin(), decimal.end(), '.', ',');
  return decimal;
}

std::string shortNameOf(const books::CostCentreTable& centres, int centre) {
  // Both upper limits count: a centreCount above kMaxCentres lets no larger number through to the
  // table.
  if (centre < 1 || centre > centres.centreCount ||
      centre > books::kMaxCentres) {
    return {};
  }
  return base::trimBlanks(fieldText(centres.centre(centre).shortName));
}

std::optional<std::string> dateWarning(books::BookingDates& dates,
                                       std::string_view typed, long record) {
  if (dates.dateOf(typed).typed) return std::nullopt;
  return base::fill(base::tr("record {1}: the date \"{2}\" names no day of "
                             "the month; booked on {3}"),
                    {std::to_string(record), fieldText(std::string(typed)),
                     dates.isoDate(typed)});
}

}  // namespace reports
