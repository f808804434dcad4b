// Typed keys as the Console wants them, from what a terminal delivers: the
// bytes of UTF-8 characters one at a time, and keys without a character
// that the terminal library has already recognised (cursor, function keys).
// Pure: no terminal, nothing thrown. The terminal back end feeds it; tests
// feed it byte tables.
#pragma once

#include <cstdint>
#include <string>

namespace screen {

/// The keys without a character that the program can tell apart; each
/// arrives as byte 0 and its PC scan code.
enum class SpecialKey {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kShiftTab,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

/// The PC scan code of a key without a character (cursor up is 72).
int scanCode(SpecialKey key);

struct DecodedKey {
  enum class Kind {
    /// Nothing yet: the byte began or continued a UTF-8 sequence.
    kPending,
    /// `key` holds one code page 437 byte, or byte 0 and a scan code.
    kKey,
    /// The character has no code page 437 form, or the bytes were not
    /// UTF-8: the operator hears the bell and nothing is typed.
    kRefused,
  };
  Kind kind = Kind::kPending;
  std::string key;
  /// A key whose byte broke off a UTF-8 sequence: the broken sequence was
  /// refused (the bell) and the key still counts.
  bool afterBroken = false;
  bool operator==(const DecodedKey&) const = default;
};

/// Assembles UTF-8 characters from single bytes. Enter (CR or LF) arrives
/// as 13 and Backspace (8 or DEL) as 8, whatever the terminal sends.
class KeyDecoder {
 public:
  DecodedKey feed(std::uint8_t byte);
  /// A key without a character; a half-typed UTF-8 sequence before it is
  /// dropped.
  DecodedKey special(SpecialKey key);
  /// True while a UTF-8 sequence waits for its continuation bytes.
  bool pending() const { return needed_ > 0; }

 private:
  DecodedKey finish();

  char32_t codePoint_ = 0;
  int needed_ = 0;
  int length_ = 0;
};

}  // namespace screen
