/*
 * Fills, scrolls and reads back a grid of character and colour cells stored row after row in one
 * array. Filling and scrolling end in touch, so each raises the version once and leaves cursor and
 * border alone. The text readers change nothing, and dump builds on rowUtf8.
 */
#include "screen/virtual_screen.h"

#include <algorithm>

#include "base/cp437.h"

namespace screen {

VirtualScreen::VirtualScreen() { fill(Color{}); }

std::string VirtualScreen::rowText(int row) const {
  std::string text(kScreenColumns, ' ');
  for (int c = 1; c <= kScreenColumns; ++c) {
    text[c - 1] = static_cast<char>(cell(row, c).character);
  }
  return text;
}

std::string VirtualScreen::rowUtf8(int row) const {
  std::string out;
  for (int c = 1; c <= kScreenColumns; ++c) {
    out += base::codePointToUtf8(base::cp437ToUnicode(cell(row, c).character));
  }
  return out;
}

std::string VirtualScreen::dump() const {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    std::string line = rowUtf8(r);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line goes
    // and only its newline remains.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return out;
}

void VirtualScreen::fill(Color color) {
  // One row filled cell by cell, the others copied from it: a listing
  // clears the screen once a page.
  std::fill_n(cells_.begin(), kScreenColumns, Cell{' ', color});
  for (int row = 2; row <= kScreenRows; ++row) {
    std::copy_n(cells_.begin(), kScreenColumns, cells_.begin() + index(row, 1));
  }
  touch();
}

void VirtualScreen::scrollTextRows(Color color) {
  auto rowStart = [this](int row) { return cells_.begin() + index(row, 1); };
  // The ranges overlap, which std::copy allows because the target starts before the source. The
  // end, rowStart(25), is exclusive, so row 25 keeps its cells.
  std::copy(rowStart(2), rowStart(kLastTextRow + 1), rowStart(1));
  std::fill(rowStart(kLastTextRow), rowStart(kLastTextRow + 1),
            Cell{' ', color});
  touch();
}

}  // namespace screen
