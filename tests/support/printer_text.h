// Printer bytes as a text a person can read and diff, for expected
// printouts and for the messages of failed comparisons: each CR LF is "|"
// and a line end (so blanks at the end of a printed line stay visible),
// every other byte below 32 and DEL is its ASCII name in angle brackets
// ("<SI>", "<ESC>[6w", "<FF>", a lone "<CR>" or "<LF>"), and code page 437
// text is UTF-8. Nothing is added at the end: bytes that do not end in
// CR LF give a text that does not end in a line end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/cp437.h"

namespace support {

inline std::string printerText(std::string_view bytes) {
  static constexpr std::array<const char*, 32> kNames = {
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
      "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
      "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
      "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 32);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out += "|\n";
      ++i;
    } else if (b < kNames.size()) {
      out += '<';
      out += kNames[b];
      out += '>';
    } else if (b == 127) {
      out += "<DEL>";
    } else {
      out += base::codePointToUtf8(base::cp437ToUnicode(b));
    }
  }
  return out;
}

}  // namespace support
