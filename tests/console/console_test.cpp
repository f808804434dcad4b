/*
 * Checks that _cp literals turn UTF-8 text into code page 437 bytes and that a line end on row 24
 * scrolls the screen.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "support/scripted_backend.h"

namespace {
using namespace console::literals;

TEST(Cp437Literal, ConvertsGermanLetters) {
  EXPECT_EQ(std::string("\x8E\x99\x9A\x84\x94\x81\xE1"), "ÄÖÜäöüß"_cp);
  EXPECT_EQ(std::string("\xDD\xC9\xCD\xBB\xDE"), "▌╔═╗▐"_cp);
}

TEST(ConsoleWrite, LineEndOnRow24ScrollsRowsOneTo24) {
  support::ScriptedBackend backend;
  console::Console console(backend);
  console.writeLineAt(1, 1, "first");
  console.writeAt(24, 1, "last");
  console.writeLine();
  EXPECT_EQ(24, console.cursorRow());
  // The scroll carries "last" up to row 23 and leaves row 24 blank, with the cursor still on it.
  EXPECT_EQ("last", console.screen().rowText(23).substr(0, 4));
  EXPECT_EQ(std::string(80, ' '), console.screen().rowText(24));
}

}  // namespace
