/*
 * Writes text at a cursor into a screen held in memory, and reads keys, clock and pauses through
 * the back end. Writing alone shows nothing: the screen is presented when a key is asked for or a
 * pause begins, while the bell sounds at once. The cursor may stand one column past the right
 * edge, because a full row wraps only when the next character comes; writing, tabbing and line
 * input all rely on this.
 */
#include "screen/console.h"

#include <algorithm>
#include <cmath>

#include "base/blanks.h"

namespace screen {
namespace {

constexpr char kEnter = 13;
constexpr char kLineFeed = 10;
constexpr char kBackspace = 8;
constexpr char kDelete = 127;

// Keeps the last two digits of a value that is not negative: 7 gives "07", 107 also "07".
std::string twoDigits(int value) {
  std::string text(2, '0');
  text[0] = static_cast<char>('0' + value / 10 % 10);
  text[1] = static_cast<char>('0' + value % 10);
  return text;
}

}  // namespace

Console::Console(ConsoleBackend& backend) : backend_(backend) {}

void Console::clearScreen() {
  screen_.fill(color_);
  screen_.cursorRow = 1;
  screen_.cursorColumn = 1;
}

void Console::setColor(int foreground) {
  // Keeps the low five bits, so 33 becomes 1; the background keeps three bits and the border four.
  color_.foreground = static_cast<std::uint8_t>(foreground & 31);
}

void Console::setColor(int foreground, int background) {
  setColor(foreground);
  color_.background = static_cast<std::uint8_t>(background & 7);
}

void Console::setColor(int foreground, int background, int border) {
  setColor(foreground, background);
  screen_.border = border & 15;
  // The border belongs to the screen itself, whereas the other two colours only affect cells
  // written later.
  screen_.touch();
}

void Console::setCursor(double row, double column) {
  auto clampRound = [](double v, int high) {
    // NaN must be caught before lround, which has no defined result for it. Otherwise halves round
    // away from zero, so 12.5 becomes 13, and 0 becomes 1.
    if (!(v == v)) return 1;  // NaN
    return static_cast<int>(
        std::clamp(std::lround(v), 1L, static_cast<long>(high)));
  };
  screen_.cursorRow = clampRound(row, kScreenRows);
  screen_.cursorColumn = clampRound(column, kScreenColumns);
}

void Console::lineEnd() {
  screen_.cursorColumn = 1;
  // From a row below the text rows, too, the line end scrolls and puts the cursor back on the last
  // text row.
  if (screen_.cursorRow >= kLastTextRow) {
    screen_.scrollTextRows(color_);
    screen_.cursorRow = kLastTextRow;
  } else {
    ++screen_.cursorRow;
  }
}

void Console::put(std::uint8_t character) {
  if (character == kBell) {
    backend_.bell();
    return;
  }
  if (character == kClearScreenByte) {
    clearScreen();
    return;
  }
  // The postponed wrap: text that exactly fills the last text row scrolls only once more text
  // follows.
  if (screen_.cursorColumn > kScreenColumns) lineEnd();
  screen_.cell(screen_.cursorRow, screen_.cursorColumn) =
      Cell{character, color_};
  ++screen_.cursorColumn;
  screen_.touch();
}

void Console::writeText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<std::uint8_t>(text[i]);
    if (c == kBell || c == kClearScreenByte ||
        screen_.cursorColumn > kScreenColumns) {
      put(c);
      ++i;
      continue;
    }
    // The rest of the row in one go: listings write thousands of lines.
    std::size_t room =
        static_cast<std::size_t>(kScreenColumns - screen_.cursorColumn + 1);
    // The column is on the screen here, so room is at least 1 and the loop always moves on; from
    // column 75 it is 6. The next round lets put do the wrap.
    std::size_t end = i;
    while (end < text.size() && end - i < room &&
           text[end] != static_cast<char>(kBell) &&
           text[end] != static_cast<char>(kClearScreenByte)) {
      screen_.cell(screen_.cursorRow,
                   screen_.cursorColumn + static_cast<int>(end - i)) =
          Cell{static_cast<std::uint8_t>(text[end]), color_};
      ++end;
    }
    screen_.cursorColumn += static_cast<int>(end - i);
    screen_.touch();
    i = end;
  }
}

void Console::writeLine(std::string_view text) {
  writeText(text);
  lineEnd();
}

void Console::writeAt(int row, int column, std::string_view text) {
  setCursor(row, column);
  writeText(text);
}

void Console::writeLineAt(int row, int column, std::string_view text) {
  setCursor(row, column);
  writeLine(text);
}

void Console::tabTo(int column) {
  column = std::clamp(column, 1, kScreenColumns);
  // At column 12, tabTo(10) goes to the next row and writes nine blanks; at column 10 it writes
  // nothing.
  if (screen_.cursorColumn > column) lineEnd();
  while (screen_.cursorColumn < column) put(' ');
}

// Presents first, so that the prompt is visible while the back end blocks.
std::string Console::waitForKey() {
  backend_.present(screen_);
  auto key = backend_.nextKey(true);
  return key ? *key : std::string();
}

std::string Console::readLine(std::string_view prompt) {
  writeText(prompt);
  std::string answer;
  for (;;) {
    std::string key = waitForKey();
    // A leading byte 0 marks a key without a character, such as a cursor key.
    if (key.empty() || key[0] == '\0') continue;
    char c = key[0];
    if (c == kEnter || c == kLineFeed) break;
    if (c == kBackspace || c == kDelete) {
      // With nothing typed, Backspace must not eat into the prompt.
      if (answer.empty()) continue;
      answer.pop_back();
      if (screen_.cursorColumn > 1) --screen_.cursorColumn;
      screen_.cell(screen_.cursorRow, screen_.cursorColumn) = Cell{' ', color_};
      screen_.touch();
      continue;
    }
    // The cast matters where char is signed: a typed ä, byte 132, would otherwise be negative and
    // be dropped as a control character.
    if (static_cast<std::uint8_t>(c) < 32) continue;
    // Refusing the key keeps the answer on one row, so Backspace can undo each character by
    // stepping back one column.
    if (screen_.cursorColumn > kScreenColumns) {
      backend_.bell();
      continue;
    }
    answer += c;
    put(static_cast<std::uint8_t>(c));
  }
  lineEnd();
  return answer;
}

std::string Console::readItem(std::string_view prompt) {
  writeText(prompt);
  return base::trimBlanks(readLine("? "));
}

// Presents on each call too, so a loop that polls for keys also keeps the display current.
std::string Console::pollKey() {
  backend_.present(screen_);
  auto key = backend_.nextKey(false);
  return key ? *key : std::string();
}

std::string Console::currentDate() {
  base::LocalTime t = backend_.now();
  std::string year(4, '0');
  // Fills the year from the right, so it always has four digits: 987 becomes "0987".
  for (int i = 3, y = t.year; i >= 0; --i, y /= 10) {
    year[i] = static_cast<char>('0' + y % 10);
  }
  return twoDigits(t.month) + "-" + twoDigits(t.day) + "-" + year;
}

std::string Console::currentTime() {
  // Reads the clock once, so that hour, minute and second belong to the same moment.
  base::LocalTime t = backend_.now();
  return twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" +
         twoDigits(t.second);
}

void Console::pause(int count) {
  // Whatever was written before the pause must be visible during it.
  backend_.present(screen_);
  backend_.pause(count);
}

}  // namespace screen
