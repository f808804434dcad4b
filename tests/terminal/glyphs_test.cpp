/*
 * Holds the glyph choice to three kinds of terminal: the Linux console with Debian's fonts, one
 * limited to Latin-1, and one that shows any character. For the console, the installed fonts are
 * the measure: they are unpacked, the characters in their Unicode tables are collected, and all
 * 256 code page 437 bytes are compared with those sets. The other tests need no font files.
 */
#include "terminal/glyphs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/cp437.h"

namespace {
using terminal::chooseGlyph;
using terminal::Glyph;
using Kind = Glyph::Kind;

constexpr const char* kConsoleFonts = "/usr/share/consolefonts";

// A pipe that cannot be opened gives an empty string, which fontCharacters turns into an empty
// set; the test's minimum of 200 characters per font then stops on it.
std::string gunzip(const std::filesystem::path& path) {
  std::string command = "gzip -dc '" + path.string() + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string data;
  if (pipe == nullptr) return data;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    data.append(buffer, n);
  }
  pclose(pipe);
  return data;
}

// Reads from the highest byte down: the bytes 34 12 (hex) give 0x12 first, then 0x1234. A position
// past the end throws through at() instead of reading beyond the data.
unsigned little(const std::string& data, std::size_t at, int bytes) {
  unsigned value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = value << 8 | static_cast<std::uint8_t>(data.at(at + i));
  }
  return value;
}

// The characters a PSF 1 or PSF 2 font's Unicode table maps to a glyph
// (sequences of combining characters left out); empty without a table.
std::set<char32_t> fontCharacters(const std::string& font) {
  std::set<char32_t> characters;
  if (font.size() > 4 && font.compare(0, 2, "\x36\x04") == 0) {
    unsigned mode = static_cast<std::uint8_t>(font[2]);
    unsigned glyphSize = static_cast<std::uint8_t>(font[3]);
    if ((mode & 6) == 0) return characters;
    // The table follows the 4-byte header and the glyph bitmaps: with 16-byte glyphs it starts at
    // 4 + 256 * 16 = 4100, or at 8196 when mode bit 0 says 512 glyphs.
    std::size_t at = 4 + ((mode & 1) ? 512 : 256) * glyphSize;
    bool inSequence = false;
    for (; at + 1 < font.size(); at += 2) {
      unsigned value = little(font, at, 2);
      if (value == 0xFFFF) {
        inSequence = false;
      } else if (value == 0xFFFE) {
        // Whatever follows this mark belongs to sequences until 0xFFFF closes the glyph's entry,
        // so single characters must come before it to count.
        inSequence = true;
      } else if (!inSequence) {
        characters.insert(value);
      }
    }
  } else if (font.size() > 32 && font.compare(0, 4, "\x72\xb5\x4a\x86") == 0) {
    unsigned headerSize = little(font, 8, 4);
    unsigned flags = little(font, 12, 4);
    unsigned count = little(font, 16, 4);
    unsigned glyphSize = little(font, 20, 4);
    if ((flags & 1) == 0) return characters;
    std::string table = font.substr(headerSize + count * glyphSize);
    bool inSequence = false;
    for (std::size_t i = 0; i < table.size();) {
      auto b = static_cast<std::uint8_t>(table[i]);
      // Neither byte can occur in UTF-8, so testing for them before decoding cannot split a
      // character.
      if (b == 0xFF || b == 0xFE) {
        inSequence = b == 0xFE;
        ++i;
        continue;
      }
      std::size_t start = i;
      // The loop has no step of its own here and relies on the decoder moving i on; start keeps
      // the old position for the message.
      char32_t c = base::detail::decodeUtf8(table.data(), table.size(), i);
      if (c == base::detail::kBadUtf8) {
        ADD_FAILURE() << "broken UTF-8 in a font table at " << start;
      } else if (!inSequence) {
        characters.insert(c);
      }
    }
  }
  return characters;
}

struct Font {
  std::string name;
  std::set<char32_t> characters;
};

// Every face of the code sets that Debian's console set-up offers for
// Latin text (Lat15) and for its Unicode subsets (Uni2, Uni3).
std::vector<Font> debianConsoleFonts() {
  std::vector<Font> fonts;
  if (!std::filesystem::is_directory(kConsoleFonts)) return fonts;
  for (const auto& entry : std::filesystem::directory_iterator(kConsoleFonts)) {
    std::string name = entry.path().filename().string();
    if (!name.ends_with(".psf.gz")) continue;
    if (!name.starts_with("Lat15-") && !name.starts_with("Uni2-") &&
        !name.starts_with("Uni3-")) {
      continue;
    }
    fonts.push_back({name, fontCharacters(gunzip(entry.path()))});
  }
  return fonts;
}

TEST(Glyphs, EveryCharacterSentToTheLinuxConsoleIsInDebiansConsoleFonts) {
  std::vector<Font> fonts = debianConsoleFonts();
  // With no fonts the comparisons below would have nothing to fail on, so too few fonts must end
  // the test first.
  ASSERT_GE(fonts.size(), 60u)
      << "the console fonts of console-setup-linux are missing from "
      << kConsoleFonts << "; scripts/setup test installs them";
  for (const Font& font : fonts) {
    ASSERT_GT(font.characters.size(), 200u) << font.name;
  }
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    Glyph glyph = chooseGlyph(static_cast<std::uint8_t>(b),
                              terminal::inDebianConsoleFonts);
    // A line-drawing character would be sent as whatever the font has.
    ASSERT_NE(Kind::kLine, glyph.kind);
    char32_t sent = glyph.kind == Kind::kColourCell ? U' ' : glyph.character;
    char32_t original = base::cp437ToUnicode(static_cast<std::uint8_t>(b));
    // Stays true while each font has the original character, and must then agree with whether it
    // was sent unchanged. Byte 0xDD (U+258C) goes out as U+2588, so at least one font has to lack
    // U+258C; a needless replacement fails just as a missing one does.
    bool everywhere = true;
    for (const Font& font : fonts) {
      EXPECT_TRUE(font.characters.contains(sent))
          << font.name << " lacks U+" << std::hex << unsigned(sent);
      everywhere = everywhere && font.characters.contains(original);
    }
    // Nothing that every font has is replaced.
    EXPECT_EQ(everywhere, sent == original) << std::hex << unsigned(original);
  }
}

TEST(Glyphs, HalfBlocksOfTheBoxesBecomeFullBlocksOnTheLinuxConsole) {
  for (std::uint8_t halfBlock : {0xDD, 0xDE}) {  // ▌ ▐
    EXPECT_EQ((Glyph{Kind::kCharacter, U'\u2588', 0}),
              chooseGlyph(halfBlock, terminal::inDebianConsoleFonts));
  }
}

struct CharsetCase {
  std::uint8_t b;
  Glyph glyph;
};

TEST(Glyphs, CharactersALatin1TerminalLacksFallBackToLinesOrColourCells) {
  auto latin1 = [](char32_t c) { return c < 0x100; };
  // The letters are those of the VT100 line-drawing set, which has single lines only, so the
  // double ═ (U+2550, refused by latin1) is expected as q, the plain horizontal line.
  const CharsetCase cases[] = {
      {0x84, {Kind::kCharacter, U'\u00E4', 0}},  // ä as itself
      {0xE1, {Kind::kCharacter, U'\u00DF', 0}},  // ß
      {'A', {Kind::kCharacter, U'A', 0}},
      {0xCD, {Kind::kLine, U' ', 'q'}},      // ═
      {0xBA, {Kind::kLine, U' ', 'x'}},      // ║
      {0xC9, {Kind::kLine, U' ', 'l'}},      // ╔
      {0xBC, {Kind::kLine, U' ', 'j'}},      // ╝
      {0xCC, {Kind::kLine, U' ', 't'}},      // ╠
      {0xC5, {Kind::kLine, U' ', 'n'}},      // ┼
      {0xB1, {Kind::kLine, U' ', 'a'}},      // ▒
      {0xDD, {Kind::kColourCell, U' ', 0}},  // ▌
      {0xDB, {Kind::kColourCell, U' ', 0}},  // █
      {0x10, {Kind::kCharacter, U'>', 0}},   // ►
      {0xE4, {Kind::kCharacter, U'?', 0}},   // Σ
  };
  for (const CharsetCase& c : cases) {
    SCOPED_TRACE(int(c.b));
    EXPECT_EQ(c.glyph, chooseGlyph(c.b, latin1));
  }
}

TEST(Glyphs, AUnicodeTerminalShowsEveryCharacterAsItself) {
  auto glyphs = terminal::chooseGlyphs([](char32_t) { return true; });
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(base::cp437ToUnicode(static_cast<std::uint8_t>(b)),
              glyphs[b].character);
  }
}

}  // namespace
