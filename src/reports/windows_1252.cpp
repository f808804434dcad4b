#include "reports/windows_1252.h"

#include <utility>

#include "base/cp437.h"

namespace reports {
namespace {

// The characters Windows-1252 puts at 0x80 to 0x9F, where Latin-1 has
// control codes; the five bytes it leaves free have none.
constexpr std::pair<char32_t, std::uint8_t> kWindowsHigh[] = {
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84},
    {0x2026, 0x85}, {0x2020, 0x86}, {0x2021, 0x87}, {0x02C6, 0x88},
    {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93},
    {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97},
    {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
};

}  // namespace

std::optional<std::uint8_t> windows1252Byte(char32_t cp) {
  if ((cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF)) {
    return static_cast<std::uint8_t>(cp);
  }
  for (const auto& [code, byte] : kWindowsHigh) {
    if (code == cp) return byte;
  }
  return std::nullopt;
}

std::string windows1252Of(std::string_view cp437, std::string& missing) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    char32_t cp = base::cp437ToUnicode(static_cast<std::uint8_t>(c));
    if (std::optional<std::uint8_t> byte = windows1252Byte(cp)) {
      out += static_cast<char>(*byte);
    } else {
      out += '?';
      missing += base::codePointToUtf8(cp);
    }
  }
  return out;
}

std::string windows1252OfLatin1(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto b = static_cast<std::uint8_t>(utf8[i]);
    // U+0080 to U+00FF are two bytes, C2 or C3 and one more; the code
    // point is the Windows-1252 byte from U+00A0 on.
    if ((b == 0xC2 || b == 0xC3) && i + 1 < utf8.size()) {
      auto next = static_cast<std::uint8_t>(utf8[++i]);
      out += static_cast<char>(((b & 0x03) << 6) | (next & 0x3F));
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

}  // namespace reports
