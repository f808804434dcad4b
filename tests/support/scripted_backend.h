// The console back end of the dialogue tests: keys come from a script,
// the clock stands still, pauses and bells are only counted. A script that
// runs dry while the program waits for a key throws ScriptRanDry, which
// fails the test at once instead of hanging it.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console_backend.h"

namespace support {

struct ScriptRanDry : std::logic_error {
  ScriptRanDry() : std::logic_error("the key script ran dry") {}
};

class ScriptedBackend : public screen::ConsoleBackend {
 public:
  /// Each character of `keys` is one key; UTF-8 is converted to code page
  /// 437 ("ä" is one key).
  ScriptedBackend& type(std::string_view keys);
  /// The text and Enter.
  ScriptedBackend& line(std::string_view text);
  /// A key without a character: byte 0 and the scan code.
  ScriptedBackend& special(int scanCode);
  /// pollKey finds no key waiting, once.
  ScriptedBackend& noKey();

  std::optional<std::string> nextKey(bool wait) override;
  void present(const screen::VirtualScreen&) override { ++presented; }
  void bell() override { ++bells; }
  base::LocalTime now() override { return time; }
  void pause(int count) override;

  /// Keys not yet read.
  std::size_t keysLeft() const { return keys_.size(); }

  base::LocalTime time{2026, 3, 31, 18, 5, 12};
  std::vector<int> pauses;
  int bells = 0;
  int presented = 0;
  /// Called at each pause with its count, e.g. to change files meanwhile.
  std::function<void(int)> onPause;

 private:
  std::deque<std::string> keys_;
};

}  // namespace support
