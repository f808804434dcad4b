#include "screen/key_decoder.h"

#include <string_view>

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

// The ESC [ forms of the keys without a character: the cursor keys of a
// terminal in normal cursor mode, and the editing and function keys as
// vt220, xterm and the Linux console send them.
struct CsiKey {
  std::string_view body;
  char finalByte;
  SpecialKey special;
};

constexpr CsiKey kCsiKeys[] = {
    {"", 'A', SpecialKey::kUp},        {"", 'B', SpecialKey::kDown},
    {"", 'C', SpecialKey::kRight},     {"", 'D', SpecialKey::kLeft},
    {"", 'H', SpecialKey::kHome},      {"", 'F', SpecialKey::kEnd},
    {"", 'Z', SpecialKey::kShiftTab},  {"1", '~', SpecialKey::kHome},
    {"2", '~', SpecialKey::kInsert},   {"3", '~', SpecialKey::kDelete},
    {"4", '~', SpecialKey::kEnd},      {"5", '~', SpecialKey::kPageUp},
    {"6", '~', SpecialKey::kPageDown}, {"7", '~', SpecialKey::kHome},
    {"8", '~', SpecialKey::kEnd},      {"11", '~', SpecialKey::kF1},
    {"12", '~', SpecialKey::kF2},      {"13", '~', SpecialKey::kF3},
    {"14", '~', SpecialKey::kF4},      {"15", '~', SpecialKey::kF5},
    {"17", '~', SpecialKey::kF6},      {"18", '~', SpecialKey::kF7},
    {"19", '~', SpecialKey::kF8},      {"20", '~', SpecialKey::kF9},
    {"21", '~', SpecialKey::kF10},     {"23", '~', SpecialKey::kF11},
    {"24", '~', SpecialKey::kF12},     {"[", 'A', SpecialKey::kF1},
    {"[", 'B', SpecialKey::kF2},       {"[", 'C', SpecialKey::kF3},
    {"[", 'D', SpecialKey::kF4},       {"[", 'E', SpecialKey::kF5},
};

// Longer than any body in the tables above.
constexpr std::size_t kLongestBody = 8;

bool isParameterOrIntermediate(std::uint8_t byte) {
  return byte >= 0x20 && byte <= 0x3F;
}

bool isFinal(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// What a byte that broke off a UTF-8 character or a control sequence
// gives: the broken one is refused, and a key the byte makes still counts.
DecodedKey afterBreak(DecodedKey next) {
  if (next.kind != DecodedKey::Kind::kKey) return refused();
  next.afterBroken = true;
  return next;
}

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
    if (byte == '[' || byte == 'O') {
      escape_ = Escape::kInSequence;
      introducer_ = static_cast<char>(byte);
      body_.clear();
      return {};
    }
    // Escape pressed twice: neither press is lost, and the second may
    // still begin a sequence.
    if (byte == kEscape) return key(kEscape);
    escape_ = Escape::kNone;
    // Alt and a key: the ESC means nothing to the program, the key does.
    return feed(byte);
  }
  if (escape_ == Escape::kInSequence) return inSequence(byte);
  if (needed_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
      if (--needed_ == 0) return finish();
      return {};
    }
    // A broken sequence is refused; the byte that broke it starts afresh.
    needed_ = 0;
    return afterBreak(feed(byte));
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

DecodedKey KeyDecoder::inSequence(std::uint8_t byte) {
  // The Linux console's function keys put a second [ where parameters go.
  bool consoleBracket = introducer_ == '[' && body_.empty() && byte == '[';
  if (isParameterOrIntermediate(byte) || consoleBracket) {
    if (body_.size() < kLongestBody) body_ += static_cast<char>(byte);
    return {};
  }
  escape_ = Escape::kNone;
  if (isFinal(byte)) return endSequence(static_cast<char>(byte));
  // A control character (an ESC starts the next sequence) or a character
  // beyond ASCII cuts the sequence short.
  return afterBreak(feed(byte));
}

DecodedKey KeyDecoder::endSequence(char finalByte) const {
  if (introducer_ == 'O') {
    for (const Ss3Key& k : kSs3Keys) {
      if (k.letter != finalByte || !body_.empty()) continue;
      if (k.character != 0) return key(static_cast<std::uint8_t>(k.character));
      return specialKey(k.special);
    }
    return refused();
  }
  for (const CsiKey& k : kCsiKeys) {
    if (k.finalByte == finalByte && k.body == body_) {
      return specialKey(k.special);
    }
  }
  // Keypad 5 without NumLock, F13 and the like, and the modified forms
  // (Ctrl and a cursor key) the program has no use for.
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
  if (before == Escape::kInSequence)
    return afterBreak(fromCodePoint(codePoint));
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
  if (before == Escape::kInSequence) return refused();
  return {};
}

}  // namespace screen
