// How each code page 437 character is drawn on the terminal at hand. A
// character goes out as itself where the terminal can show it: where the
// locale's character set holds it and, on the Linux console, the loaded
// font has it. Otherwise a stand-in keeps the screens readable and the
// boxes closed: the half blocks that end most box lines become a full
// block, or a cell in the foreground colour; box lines become the
// terminal's line-drawing characters (curses' ACS, which falls back to
// + - | where the terminal has none); anything else becomes "?".
// Pure: the caller says which characters the terminal shows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace terminal {

struct Glyph {
  enum class Kind {
    /// `character`, sent in the terminal's character set.
    kCharacter,
    /// The line-drawing character whose terminfo (acsc) letter is
    /// `acsLetter`.
    kLine,
    /// A blank in reverse video: the whole cell in the foreground colour.
    kColourCell,
  };
  Kind kind = Kind::kCharacter;
  char32_t character = U' ';
  char acsLetter = 0;
  bool operator==(const Glyph&) const = default;
};

/// Whether the terminal shows this Unicode character as itself. Asked
/// only about the forms of code page 437 characters and their stand-ins.
using ShowsCharacter = std::function<bool(char32_t)>;

/// The glyph of code page 437 byte `b` (bytes below 32 are their graphic
/// forms, 0 a blank).
Glyph chooseGlyph(std::uint8_t b, const ShowsCharacter& shows);

/// The glyphs of all 256 bytes.
std::array<Glyph, 256> chooseGlyphs(const ShowsCharacter& shows);

/// False for the forms of code page 437 characters that some of Debian's
/// console fonts lack (console-setup's Lat15, Uni2 and Uni3, each face):
/// what the Linux console is taken to show when its font cannot be asked.
bool inDebianConsoleFonts(char32_t c);

}  // namespace terminal
