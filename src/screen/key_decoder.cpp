#include "screen/key_decoder.h"

#include "base/cp437.h"

namespace screen {
namespace {

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kDel = 127;
constexpr std::uint8_t kEscape = 27;

DecodedKey key(std::uint8_t byte) {
  return {DecodedKey::Kind::kKey, std::string(1, static_cast<char>(byte))};
}

DecodedKey refused() { return {DecodedKey::Kind::kRefused, {}}; }

DecodedKey specialKey(SpecialKey special) {
  std::string text(1, '\0');
  text += static_cast<char>(scanCode(special));
  return {DecodedKey::Kind::kKey, text};
}

// The letter after ESC O: the number pad in application keypad mode, and
// the cursor and function keys that a terminal in application cursor mode
// sends with the same prefix.
struct Ss3Key {
  char letter;
  char character;  // 0 for a key without a character
  SpecialKey special;
};

constexpr Ss3Key kSs3Keys[] = {
    {'p', '0', {}},
    {'q', '1', {}},
    {'r', '2', {}},
    {'s', '3', {}},
    {'t', '4', {}},
    {'u', '5', {}},
    {'v', '6', {}},
    {'w', '7', {}},
    {'x', '8', {}},
    {'y', '9', {}},
    {'M', static_cast<char>(kEnter), {}},
    {'k', '+', {}},
    {'m', '-', {}},
    {'j', '*', {}},
    {'o', '/', {}},
    {'n', '.', {}},
    {'l', ',', {}},
    {'A', 0, SpecialKey::kUp},
    {'B', 0, SpecialKey::kDown},
    {'C', 0, SpecialKey::kRight},
    {'D', 0, SpecialKey::kLeft},
    {'H', 0, SpecialKey::kHome},
    {'F', 0, SpecialKey::kEnd},
    {'P', 0, SpecialKey::kF1},
    {'Q', 0, SpecialKey::kF2},
    {'R', 0, SpecialKey::kF3},
    {'S', 0, SpecialKey::kF4},
};

// A character key for a code point above 127, or the bell.
DecodedKey fromCodePoint(char32_t codePoint) {
  auto byte = base::unicodeToCp437(codePoint);
  // Control characters have no typed form; nor has ⌂, which stands for
  // byte 127 (DEL) only on the screen.
  if (!byte || *byte < 32 || *byte == 127) return refused();
  return key(*byte);
}

// The smallest code point that needs a sequence of this length; anything
// below it is an overlong form, which would let one character hide as
// another.
constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};

}  // namespace

int scanCode(SpecialKey key) {
  switch (key) {
    case SpecialKey::kUp:
      return 72;
    case SpecialKey::kDown:
      return 80;
    case SpecialKey::kLeft:
      return 75;
    case SpecialKey::kRight:
      return 77;
    case SpecialKey::kHome:
      return 71;
    case SpecialKey::kEnd:
      return 79;
    case SpecialKey::kPageUp:
      return 73;
    case SpecialKey::kPageDown:
      return 81;
    case SpecialKey::kInsert:
      return 82;
    case SpecialKey::kDelete:
      return 83;
    case SpecialKey::kShiftTab:
      return 15;
    case SpecialKey::kF11:
      return 133;
    case SpecialKey::kF12:
      return 134;
    default:
      // F1 to F10 are 59 to 68.
      return 59 + (static_cast<int>(key) - static_cast<int>(SpecialKey::kF1));
  }
}

DecodedKey KeyDecoder::feed(std::uint8_t byte) {
  if (escape_ == Escape::kAfterEsc) {
    escape_ = Escape::kNone;
    if (byte == 'O') {
      escape_ = Escape::kAfterSs3;
      return {};
    }
    // Alt and a key, or the rest of a sequence the terminal library did
    // not know: the ESC means nothing to the program, the key does.
    return feed(byte);
  }
  if (escape_ == Escape::kAfterSs3) {
    escape_ = Escape::kNone;
    return afterSs3(byte);
  }
  if (needed_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
      if (--needed_ == 0) return finish();
      return {};
    }
    // A broken sequence is refused; the byte that broke it starts afresh.
    needed_ = 0;
    DecodedKey next = feed(byte);
    if (next.kind != DecodedKey::Kind::kKey) return refused();
    next.afterBroken = true;
    return next;
  }
  if (byte < 0x80) {
    if (byte == kEscape) {
      escape_ = Escape::kAfterEsc;
      return {};
    }
    if (byte == kEnter || byte == kLineFeed) return key(kEnter);
    if (byte == kBackspace || byte == kDel) return key(kBackspace);
    // Byte 0 alone would read as the start of a key without a character.
    if (byte == 0) return refused();
    return key(byte);
  }
  if ((byte & 0xE0) == 0xC0) {
    length_ = needed_ = 1;
    codePoint_ = byte & 0x1F;
  } else if ((byte & 0xF0) == 0xE0) {
    length_ = needed_ = 2;
    codePoint_ = byte & 0x0F;
  } else if ((byte & 0xF8) == 0xF0) {
    length_ = needed_ = 3;
    codePoint_ = byte & 0x07;
  } else {
    return refused();
  }
  return {};
}

DecodedKey KeyDecoder::afterSs3(std::uint8_t byte) {
  for (const Ss3Key& k : kSs3Keys) {
    if (static_cast<std::uint8_t>(k.letter) != byte) continue;
    if (k.character != 0) return key(static_cast<std::uint8_t>(k.character));
    return specialKey(k.special);
  }
  // An ESC that cuts the sequence short starts the next one.
  if (byte == kEscape) escape_ = Escape::kAfterEsc;
  return refused();
}

DecodedKey KeyDecoder::finish() {
  // Code points below 128 only arrive here as overlong forms.
  if (codePoint_ < kSmallest[length_ + 1]) return refused();
  return fromCodePoint(codePoint_);
}

DecodedKey KeyDecoder::character(char32_t codePoint) {
  if (codePoint < 0x80) return feed(static_cast<std::uint8_t>(codePoint));
  needed_ = 0;
  Escape before = escape_;
  escape_ = Escape::kNone;
  if (before == Escape::kAfterSs3) return refused();
  return fromCodePoint(codePoint);
}

DecodedKey KeyDecoder::special(SpecialKey special) {
  needed_ = 0;
  escape_ = Escape::kNone;
  return specialKey(special);
}

DecodedKey KeyDecoder::flush() {
  Escape before = escape_;
  escape_ = Escape::kNone;
  if (before == Escape::kAfterEsc) return key(kEscape);
  if (before == Escape::kAfterSs3) return refused();
  return {};
}

}  // namespace screen
