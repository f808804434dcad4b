#include "terminal/glyphs.h"

#include <algorithm>
#include <iterator>

#include "base/cp437.h"

namespace terminal {
namespace {

constexpr char32_t kFullBlock = U'\u2588';
constexpr char32_t kMediumShade = U'\u2592';

// Stand-ins tried in order before the line-drawing characters: the half
// blocks stand at both ends of most box lines, and a full block of the
// same colour keeps the box closed.
struct StandIn {
  char32_t original;
  char32_t replacement;
};
constexpr StandIn kStandIns[] = {
    {U'\u258C', kFullBlock},    // ▌
    {U'\u2590', kFullBlock},    // ▐
    {U'\u2580', kFullBlock},    // ▀
    {U'\u2584', kFullBlock},    // ▄
    {U'\u2593', kMediumShade},  // ▓
    {U'\u2593', kFullBlock},    // ▓ where ▒ is missing too
    {U'\u2219', U'\u00B7'},     // ∙ as ·
    {U'\u25BA', U'>'},          // ►
    {U'\u25C4', U'<'},          // ◄
    {U'\u2192', U'>'},          // →
    {U'\u2190', U'<'},          // ←
    {U'\u2191', U'^'},          // ↑
    {U'\u2193', U'v'},          // ↓
};

// The line-drawing characters of terminfo's acsc: j ┘ k ┐ l ┌ m └ n ┼
// q ─ t ├ u ┤ v ┴ w ┬ x │, a the checker board; double and mixed lines
// take the single line of the same shape.
struct Line {
  char32_t character;
  char acsLetter;
};
constexpr Line kLines[] = {
    {U'\u2502', 'x'}, {U'\u2551', 'x'}, {U'\u2500', 'q'}, {U'\u2550', 'q'},
    {U'\u250C', 'l'}, {U'\u2554', 'l'}, {U'\u2552', 'l'}, {U'\u2553', 'l'},
    {U'\u2510', 'k'}, {U'\u2557', 'k'}, {U'\u2555', 'k'}, {U'\u2556', 'k'},
    {U'\u2514', 'm'}, {U'\u255A', 'm'}, {U'\u2558', 'm'}, {U'\u2559', 'm'},
    {U'\u2518', 'j'}, {U'\u255D', 'j'}, {U'\u255B', 'j'}, {U'\u255C', 'j'},
    {U'\u251C', 't'}, {U'\u2560', 't'}, {U'\u255E', 't'}, {U'\u255F', 't'},
    {U'\u2524', 'u'}, {U'\u2563', 'u'}, {U'\u2561', 'u'}, {U'\u2562', 'u'},
    {U'\u252C', 'w'}, {U'\u2566', 'w'}, {U'\u2564', 'w'}, {U'\u2565', 'w'},
    {U'\u2534', 'v'}, {U'\u2569', 'v'}, {U'\u2567', 'v'}, {U'\u2568', 'v'},
    {U'\u253C', 'n'}, {U'\u256C', 'n'}, {U'\u256A', 'n'}, {U'\u256B', 'n'},
    {U'\u2591', 'a'}, {U'\u2592', 'a'}, {U'\u2593', 'a'}, {U'\u00B0', 'f'},
    {U'\u00B1', 'g'}, {U'\u2264', 'y'}, {U'\u2265', 'z'}, {U'\u03C0', '{'},
    {U'\u00B7', '~'}, {U'\u2219', '~'},
};

constexpr char32_t kBlocks[] = {kFullBlock, U'\u258C', U'\u2590', U'\u2580',
                                U'\u2584'};

// Found by reading the Unicode tables of every face of Lat15, Uni2 and
// Uni3 in /usr/share/consolefonts; the font test keeps this list honest.
constexpr char32_t kMissingFromDebianConsoleFonts[] = {
    0x0393, 0x0398, 0x03A3, 0x03A6, 0x03A9, 0x03B1, 0x03B4, 0x03B5,
    0x03C3, 0x03C4, 0x03C6, 0x207F, 0x20A7, 0x2194, 0x2195, 0x21A8,
    0x2219, 0x221A, 0x221E, 0x221F, 0x2229, 0x2261, 0x2302, 0x2310,
    0x2320, 0x2321, 0x2580, 0x2584, 0x258C, 0x2590, 0x2593, 0x25AC,
    0x25BA, 0x25C4, 0x25CB, 0x25D8, 0x25D9, 0x263A, 0x263B, 0x263C,
    0x2640, 0x2642, 0x2660, 0x2663, 0x2665, 0x266A, 0x266B,
};

}  // namespace

Glyph chooseGlyph(std::uint8_t b, const ShowsCharacter& shows) {
  char32_t original = base::cp437ToUnicode(b);
  if (shows(original)) return {Glyph::Kind::kCharacter, original, 0};
  for (const StandIn& standIn : kStandIns) {
    if (standIn.original == original && shows(standIn.replacement)) {
      return {Glyph::Kind::kCharacter, standIn.replacement, 0};
    }
  }
  for (const Line& line : kLines) {
    if (line.character == original) {
      return {Glyph::Kind::kLine, U' ', line.acsLetter};
    }
  }
  if (std::find(std::begin(kBlocks), std::end(kBlocks), original) !=
      std::end(kBlocks)) {
    return {Glyph::Kind::kColourCell, U' ', 0};
  }
  return {Glyph::Kind::kCharacter, U'?', 0};
}

std::array<Glyph, 256> chooseGlyphs(const ShowsCharacter& shows) {
  std::array<Glyph, 256> glyphs;
  for (int b = 0; b < 256; ++b) {
    glyphs[b] = chooseGlyph(static_cast<std::uint8_t>(b), shows);
  }
  return glyphs;
}

bool inDebianConsoleFonts(char32_t c) {
  return std::find(std::begin(kMissingFromDebianConsoleFonts),
                   std::end(kMissingFromDebianConsoleFonts),
                   c) == std::end(kMissingFromDebianConsoleFonts);
}

}  // namespace terminal
