// The 25 × 80 text screen as cells of a code page 437 byte and a colour.
// Rows and columns count from 1. The Console writes here; a back end shows
// it (the terminal) or lets tests read it back.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace screen {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
/// The rows that text and line ends use; row 25 stays empty.
inline constexpr int kLastTextRow = 24;

/// A colour pair of the 16-colour text palette. A foreground of 16 to 31 is
/// that colour less 16, blinking; backgrounds are 0 to 7.
struct Color {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;

  bool blinks() const { return foreground >= 16; }
  /// The foreground without its blink bit, 0 to 15.
  std::uint8_t plainForeground() const { return foreground & 15; }
  bool operator==(const Color&) const = default;
};

struct Cell {
  std::uint8_t character = ' ';
  Color color;
  bool operator==(const Cell&) const = default;
};

class VirtualScreen {
 public:
  VirtualScreen();

  Cell& cell(int row, int column) { return cells_[index(row, column)]; }
  const Cell& cell(int row, int column) const {
    return cells_[index(row, column)];
  }

  /// The 80 characters of a row, code page 437.
  std::string rowText(int row) const;
  /// The same row as UTF-8, for golden files and messages.
  std::string rowUtf8(int row) const;
  /// Every row as UTF-8 with trailing blanks dropped, one line each.
  std::string dump() const;

  void fill(Color color);
  /// Moves rows 2 to 24 up by one and blanks row 24 in `color`.
  void scrollTextRows(Color color);

  int cursorRow = 1;
  /// 1 to 81: 81 means behind the last column; the next character wraps.
  int cursorColumn = 1;
  int border = 0;

  /// Grows with every change, so a back end can skip an unchanged screen.
  std::uint64_t version() const { return version_; }
  void touch() { ++version_; }

 private:
  static int index(int row, int column) {
    return (row - 1) * kScreenColumns + (column - 1);
  }
  std::array<Cell, kScreenRows * kScreenColumns> cells_;
  std::uint64_t version_ = 0;
};

}  // namespace screen
