// The screen and the keyboard as the dialogues see them. Everything is
// written in the current colour at the cursor into a VirtualScreen; the back
// end shows it and supplies keys, clock and pauses. Rows and columns count
// from 1; texts are code page 437. Nothing here throws base::DeviceError: a
// back end that must stop the program (a signal, a test script run dry) throws
// its own exception type.
#pragma once

#include <string>
#include <string_view>

#include "screen/console_backend.h"
#include "screen/virtual_screen.h"

namespace screen {

inline constexpr char kBell = 7;
inline constexpr char kClearScreenByte = 12;

class Console {
 public:
  /// The back end must outlive the Console.
  explicit Console(ConsoleBackend& backend);

  /// Fills the screen with blanks in the current colour; cursor to 1, 1.
  void clearScreen();
  /// Sets the foreground and keeps the background.
  void setColor(int foreground);
  void setColor(int foreground, int background);
  void setColor(int foreground, int background, int border);
  Color color() const { return color_; }

  /// Row and column are rounded to the nearest whole number and kept on the
  /// screen.
  void setCursor(double row, double column);
  int cursorRow() const { return screen_.cursorRow; }
  /// 81 when the last text ended in column 80.
  int cursorColumn() const { return screen_.cursorColumn; }

  /// Writes the text; byte 7 sounds the bell and byte 12 clears the screen,
  /// every other byte is shown as its character. Past column 80 the text
  /// goes on at column 1 of the next row.
  void writeText(std::string_view text);
  /// writeText, then the line end: column 1 of the next row, and on row 24
  /// rows 1 to 24 scroll up instead.
  void writeLine(std::string_view text = {});
  /// setCursor then writeText / writeLine: the common "at row, column".
  void writeAt(int row, int column, std::string_view text);
  void writeLineAt(int row, int column, std::string_view text);
  /// Blanks up to `column`; from beyond it, ends the line first.
  void tabTo(int column);

  /// Writes the prompt and reads one line, echoing in the current colour;
  /// Backspace takes back the last character, Enter ends and is echoed as a
  /// line end. Typing stops at column 80. Keys without a character are
  /// ignored.
  std::string readLine(std::string_view prompt = {});
  /// The prompt and "? ", then readLine; the answer without the blanks at
  /// either end.
  std::string readItem(std::string_view prompt = {});
  /// At once and without echo: the oldest waiting key, or "" when none.
  std::string pollKey();

  /// "MM-DD-YYYY" and "HH:MM:SS".
  std::string currentDate();
  std::string currentTime();
  /// An idle wait; keys typed meanwhile stay waiting.
  void pause(int count);

  const VirtualScreen& screen() const { return screen_; }
  ConsoleBackend& backend() { return backend_; }

 private:
  void put(std::uint8_t character);
  void lineEnd();
  std::string waitForKey();

  ConsoleBackend& backend_;
  VirtualScreen screen_;
  Color color_;
};

}  // namespace screen
