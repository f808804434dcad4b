/*
 * Keys wait in a queue as one string each: the script calls append at the back, nextKey takes from
 * the front.
 */
#include "support/scripted_backend.h"

#include "base/cp437.h"

namespace support {
namespace {
// Typed keys are one byte long and special keys start with byte 0, so no scripted key can equal
// this mark.
const std::string kNoKeyMark("\xff\xfe", 2);
}

ScriptedBackend& ScriptedBackend::type(std::string_view keys) {
  auto text = base::utf8ToCp437(keys);
  if (!text) throw std::invalid_argument("script keys are not code page 437");
  for (char c : *text) keys_.emplace_back(1, c);
  return *this;
}

ScriptedBackend& ScriptedBackend::line(std::string_view text) {
  type(text);
  keys_.emplace_back(1, '\r');
  return *this;
}

ScriptedBackend& ScriptedBackend::special(int scanCode) {
  std::string key(1, '\0');
  key += static_cast<char>(scanCode);
  keys_.push_back(key);
  return *this;
}

ScriptedBackend& ScriptedBackend::noKey() {
  keys_.push_back(kNoKeyMark);
  return *this;
}

std::optional<std::string> ScriptedBackend::nextKey(bool wait) {
  for (;;) {
    // Polls throw here too, so a poll meant to find nothing needs its own noKey().
    if (keys_.empty()) throw ScriptRanDry();
    std::string key = keys_.front();
    keys_.pop_front();
    if (key != kNoKeyMark) return key;
    if (!wait) return std::nullopt;
  }
}

void ScriptedBackend::pause(int count) {
  pauses.push_back(count);
  if (onPause) onPause(count);
}

}  // namespace support
