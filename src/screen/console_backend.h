// What the Console needs of the machine: keys, a place to show the screen,
// the bell, the clock and idle waits. The terminal back end reaches ncurses;
// the scripted one in tests feeds keys from a list and records the rest.
#pragma once

#include <optional>
#include <string>

#include "base/local_time.h"
#include "screen/virtual_screen.h"

namespace screen {

/// Keys arrive as code page 437 texts: one byte for a character key
/// (Enter is 13, Backspace 8), byte 0 and the PC scan code for a key
/// without a character (cursor up is 0, 72).
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  /// The oldest waiting key. With `wait` it blocks until one arrives;
  /// without, it gives nullopt when none is waiting.
  virtual std::optional<std::string> nextKey(bool wait) = 0;
  /// Shows the screen as it now stands. Called before every key is read
  /// and before every pause.
  virtual void present(const VirtualScreen& screen) = 0;
  virtual void bell() = 0;
  virtual base::LocalTime now() = 0;
  /// An idle wait of `count` pause counts; typed keys stay waiting.
  virtual void pause(int count) = 0;
};

}  // namespace screen
