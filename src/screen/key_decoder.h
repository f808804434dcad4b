// Typed keys as the Console wants them, from what a terminal delivers: the
// bytes of UTF-8 characters one at a time, characters that the terminal
// back end has already decoded from another character set, the number
// pad's sequences, and keys without a character that the terminal library
// has already recognised (cursor, function keys). Pure: no terminal,
// nothing thrown. The terminal back end feeds it; tests feed it byte tables.
//
// The number pad: in application keypad mode (which the back end switches
// on, as full-screen programs do) a terminal sends ESC O and one letter for
// each key of the pad. Each arrives as the character printed on the key:
// ESC O p to ESC O y the digits 0 to 9, ESC O M Enter, ESC O k + , ESC O m
// -, ESC O j *, ESC O o /, and the decimal key as the mark it sends: ESC O
// n ".", ESC O l ",". ESC O A to D, H, F and P to S, the same family for
// the cursor, Home, End and F1 to F4, give those keys.
//
// Control sequences: ESC [ (CSI) or ESC O (SS3), then any parameter bytes
// (0x30-0x3F) and intermediate bytes (0x20-0x2F), then one final byte
// (0x40-0x7E). Every complete one is consumed whole, however its bytes are
// split, and types nothing of its own text: the keys above, the cursor,
// Home, End, Insert, Delete, Page Up/Down, Shift-Tab and F1 to F12 in their
// ESC [ forms (those the terminal library did not recognise, say because
// they came slowly) give their keys; any other is refused. The Linux
// console's ESC [ [ A to E are F1 to F5.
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
    /// Nothing yet: the byte began or continued a UTF-8 character or an
    /// escape sequence.
    kPending,
    /// `key` holds one code page 437 byte, or byte 0 and a scan code.
    kKey,
    /// The character has no code page 437 form, the bytes were not UTF-8,
    /// or the control sequence is not one of a key, or was cut short: the
    /// operator hears the bell and nothing is typed.
    kRefused,
  };
  Kind kind = Kind::kPending;
  std::string key;
  /// A key whose byte broke off a UTF-8 character or a control sequence:
  /// the broken one was refused (the bell) and the key still counts.
  bool afterBroken = false;
  bool operator==(const DecodedKey&) const = default;
};

/// Assembles keys from single bytes. Enter (CR or LF) arrives as 13 and
/// Backspace (8 or DEL) as 8, whatever the terminal sends. ESC followed by
/// anything but [, O or ESC (Alt and a key) gives that key alone; ESC
/// followed by ESC is the Escape key, and the second ESC starts afresh.
class KeyDecoder {
 public:
  DecodedKey feed(std::uint8_t byte);
  /// A character the back end decoded from the terminal's character set
  /// (not UTF-8). Code points below 128 count as the byte of that value.
  DecodedKey character(char32_t codePoint);
  /// A key without a character; a half-typed UTF-8 character or escape
  /// sequence before it is dropped.
  DecodedKey special(SpecialKey key);
  /// The terminal sent nothing more after an ESC: a lone ESC is the ESC
  /// key (byte 27), a control sequence left without its final byte is
  /// refused. Pending when nothing waits.
  DecodedKey flush();
  /// True while a UTF-8 character waits for its continuation bytes or an
  /// ESC or control sequence for its next byte.
  bool pending() const { return needed_ > 0 || escape_ != Escape::kNone; }
  /// True while an escape sequence waits: the back end calls flush when
  /// the terminal then stays silent.
  bool escapePending() const { return escape_ != Escape::kNone; }

 private:
  enum class Escape { kNone, kAfterEsc, kInSequence };

  DecodedKey finish();
  DecodedKey inSequence(std::uint8_t byte);
  DecodedKey endSequence(char finalByte) const;

  char32_t codePoint_ = 0;
  int needed_ = 0;
  int length_ = 0;
  Escape escape_ = Escape::kNone;
  /// '[' or 'O' while in a control sequence.
  char introducer_ = 0;
  /// Its parameter and intermediate bytes so far, the first few only: no
  /// key has more, so a longer one is refused all the same.
  std::string body_;
};

}  // namespace screen
