/*
 * Converts single characters and whole texts between code page 437 and Unicode, one code point at
 * a time. Both directions use the table kUpperHalf, so bytes from 0x80 up survive a round trip.
 * Bytes below 32 become graphics when converted singly but stay commands within a text, and a
 * graphic such as U+263A has no way back.
 */
#include "base/cp437.h"

namespace base {
namespace {

// The graphic forms of the control bytes, as a PC screen shows them.
constexpr std::array<char16_t, 32> kLowGraphics = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// The tables' code points have at most 16 bits, which three bytes hold; 0xE4 (ä) becomes C3 A4.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string codePointToUtf8(char32_t cp) {
  std::string out;
  appendUtf8(out, cp);
  return out;
}

char32_t cp437ToUnicode(std::uint8_t b) {
  if (b < 32) return kLowGraphics[b];
  if (b == 0x7F) return 0x2302;  // ⌂
  if (b < 0x80) return b;
  return detail::kUpperHalf[b - 0x80];
}

std::optional<std::uint8_t> unicodeToCp437(char32_t cp) {
  // U+007F passes here too, so it shares byte 0x7F with U+2302.
  if (cp < 0x80) return static_cast<std::uint8_t>(cp);
  if (cp == 0x2302) return 0x7F;
  int index = detail::upperHalfIndex(cp);
  if (index < 0) return std::nullopt;
  return static_cast<std::uint8_t>(0x80 + index);
}

std::string cp437ToUtf8(std::string_view text) {
  std::string out;
  // Only a first guess: box-drawing characters take three bytes each, and the string then grows.
  out.reserve(text.size() * 2);
  for (char c : text) {
    auto b = static_cast<std::uint8_t>(c);
    if (b < 32) {
      out += c;
    } else {
      appendUtf8(out, cp437ToUnicode(b));
    }
  }
  return out;
}

std::optional<std::string> utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // The header has no step because decodeUtf8 itself advances `i`.
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = detail::decodeUtf8(utf8.data(), utf8.size(), i);
    if (cp == detail::kBadUtf8) return std::nullopt;
    auto b = unicodeToCp437(cp);
    if (!b) return std::nullopt;
    out += static_cast<char>(*b);
  }
  return out;
}

std::uint8_t cp437Upper(std::uint8_t b) {
  if (b >= 'a' && b <= 'z') return static_cast<std::uint8_t>(b - 32);
  switch (b) {
    case 0x84:
      return 0x8E;  // ä
    case 0x94:
      return 0x99;  // ö
    case 0x81:
      return 0x9A;  // ü
    // Other accented letters, such as é (0x82), come back unchanged.
    default:
      return b;
  }
}

}  // namespace base
