// Code page 437: the one character set of the program. Every text inside the
// program (screen cells, printer bytes, file contents, names on the diskette)
// is a std::string of code page 437 bytes; UTF-8 appears only at the terminal,
// in host file names and in source literals.
//
// German texts are written readably in the source with the _cp literal,
// which converts UTF-8 to code page 437 at compile time:
//
//   constexpr std::string_view kTitle = " L Ö S C H E N "_cp;
//
// A literal holding a character without a code page 437 form does not
// compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

/// The Unicode code point that code page 437 byte `b` shows on a PC screen.
/// Bytes below 32 map to their graphic forms (☺, ♥ ...) except 0, which is
/// a blank.
char32_t cp437ToUnicode(std::uint8_t b);

/// The code page 437 byte for `cp`, or nullopt when it has none. ⌂
/// (U+2302) is byte 127, as cp437ToUnicode shows it.
std::optional<std::uint8_t> unicodeToCp437(char32_t cp);

/// One code point as UTF-8.
std::string codePointToUtf8(char32_t cp);

/// The whole text as UTF-8, each byte through cp437ToUnicode except that
/// bytes below 32 stay as they are (they are printer and line commands).
std::string cp437ToUtf8(std::string_view text);

/// The UTF-8 text as code page 437, or nullopt when it is not valid UTF-8 or
/// holds a character without a code page 437 form. Bytes below 128 stay.
std::optional<std::string> utf8ToCp437(std::string_view utf8);

/// Upper case for the letters that the diskette's names use: ASCII and the
/// three umlauts (ä→Ä, ö→Ö, ü→Ü).
std::uint8_t cp437Upper(std::uint8_t b);

namespace detail {

// The upper half of code page 437 in Unicode, shared by the run-time table
// and the compile-time literal.
inline constexpr std::array<char16_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

constexpr int upperHalfIndex(char32_t cp) {
  for (int i = 0; i < 128; ++i) {
    if (kUpperHalf[i] == cp) return i;
  }
  return -1;
}

// Decodes one UTF-8 sequence at `s[i]` and advances `i` past it; a broken
// sequence gives kBadUtf8 and advances by one byte. Only the shortest form
// of a code point counts: an overlong one (C0 AF for "/") would slip a
// character past every check of the bytes, and surrogates and code points
// beyond U+10FFFF are no characters.
constexpr char32_t kBadUtf8 = 0xFFFFFFFF;

constexpr char32_t decodeUtf8(const char* s, std::size_t n, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int extra = b < 0x80             ? 0
              : (b & 0xE0) == 0xC0 ? 1
              : (b & 0xF0) == 0xE0 ? 2
              : (b & 0xF8) == 0xF0 ? 3
                                   : -1;
  if (extra < 0) {
    ++i;
    return kBadUtf8;
  }
  char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= n || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
      ++i;
      return kBadUtf8;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  }
  constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[extra] || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kBadUtf8;
  }
  i += extra + 1;
  return cp;
}

template <std::size_t N>
struct Utf8Literal {
  char chars[N]{};
  constexpr Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = s[i];
  }
  constexpr std::size_t cp437Length() const {
    std::size_t count = 0;
    for (std::size_t i = 0; i + 1 < N;) {
      decodeUtf8(chars, N - 1, i);
      ++count;
    }
    return count;
  }
};

template <std::size_t Length>
struct Cp437Literal {
  char bytes[Length + 1]{};
  constexpr std::string_view view() const { return {bytes, Length}; }
};

template <Utf8Literal L>
constexpr auto convertLiteral() {
  Cp437Literal<L.cp437Length()> out{};
  std::size_t o = 0;
  for (std::size_t i = 0; i + 1 < sizeof(L.chars);) {
    char32_t cp = decodeUtf8(L.chars, sizeof(L.chars) - 1, i);
    if (cp == kBadUtf8) throw "broken UTF-8 in a _cp literal";
    if (cp < 0x80) {
      out.bytes[o++] = static_cast<char>(cp);
    } else {
      int index = upperHalfIndex(cp);
      if (index < 0) throw "character without a code page 437 form";
      out.bytes[o++] = static_cast<char>(0x80 + index);
    }
  }
  return out;
}

template <Utf8Literal L>
inline constexpr auto kLiteral = convertLiteral<L>();

}  // namespace detail

inline namespace literals {
/// A UTF-8 source literal as its code page 437 bytes, converted at compile
/// time; the result lives for the whole program.
template <detail::Utf8Literal L>
constexpr std::string_view operator""_cp() {
  return detail::kLiteral<L>.view();
}
}  // namespace literals

}  // namespace base
