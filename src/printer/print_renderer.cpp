#include "printer/print_renderer.h"

#include <cstdint>

namespace printer {
namespace {

constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kFf = 12;
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kSo = 14;   // double width for the rest of the line
constexpr std::uint8_t kSi = 15;   // condensed
constexpr std::uint8_t kDc2 = 18;  // condensed off
constexpr std::uint8_t kDc4 = 20;  // double width off
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kDel = 127;

// Longest parameter part of an "ESC [" sequence that is still taken as one;
// the program sends "ESC [6w", and anything far longer is not a sequence.
constexpr std::size_t kMaxCsiParameters = 8;

// How many parameter bytes follow ESC and the command byte in ESC/P, or -1
// for a command this renderer does not know. Only the length matters: no
// escape sequence changes what the renderer draws.
int escParameterCount(std::uint8_t command) {
  switch (command) {
    case '@':
    case '4':
    case '5':
    case 'E':
    case 'F':
    case 'G':
    case 'H':
    case 'M':
    case 'P':
    case 'g':
    case '0':
    case '1':
    case '2':
    case '8':
    case '9':
    case 'T':
    case 'O':
    case '<':
    case '#':
    case '=':
    case '>':
    case kSo:
    case kSi:
      return 0;
    case '!':
    case '-':
    case '3':
    case 'A':
    case 'J':
    case 'j':
    case 'l':
    case 'Q':
    case 'x':
    case 'k':
    case 't':
    case 'R':
    case 'S':
    case 'p':
    case 'N':
    case 'U':
    case 'W':
    case 'w':
    case 'a':
    case '+':
    case '/':
    case 'r':
    case 'q':
    case 'I':
    case 'i':
    case 'm':
    case 'C':
      return 1;
    case '$':
    case '\\':
    case 'e':
    case 'f':
      return 2;
    default:
      return -1;
  }
}

// Bytes that keep their meaning even where a parameter is due, so that a
// sequence cut off by the next line or sequence never takes them along.
bool endsSequence(std::uint8_t b) {
  return b == kLf || b == kFf || b == kCr || b == kEsc;
}

// How many bytes of the escape sequence starting at `at` (an ESC) are
// skipped. A sequence that is unknown, cut off or malformed is skipped only
// as far as it is certainly not text.
std::size_t escapeLength(std::string_view bytes, std::size_t at) {
  std::size_t rest = bytes.size() - at;
  if (rest < 2) return rest;
  auto command = static_cast<std::uint8_t>(bytes[at + 1]);
  if (endsSequence(command)) return 1;
  if (command == '[') {
    // "ESC [" parameters final, as in ANSI: parameters 0x20 to 0x3F, one
    // final byte 0x40 to 0x7E.
    for (std::size_t i = at + 2;
         i < bytes.size() && i - at - 2 <= kMaxCsiParameters; ++i) {
      auto b = static_cast<std::uint8_t>(bytes[i]);
      if (b >= 0x40 && b <= 0x7E) return i - at + 1;
      if (b < 0x20 || b > 0x3F) break;
    }
    return 2;
  }
  int count = escParameterCount(command);
  if (command == 'C' && rest >= 3 && bytes[at + 2] == 0) count = 2;
  if (count < 0) return 2;
  for (int k = 0; k < count; ++k) {
    std::size_t i = at + 2 + k;
    if (i >= bytes.size() || endsSequence(static_cast<std::uint8_t>(bytes[i])))
      return 2;
  }
  return 2 + count;
}

class Renderer {
 public:
  std::vector<PrintSheet> take() {
    while (!sheets_.empty() && sheets_.back().runs.empty()) sheets_.pop_back();
    return std::move(sheets_);
  }

  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      auto b = static_cast<std::uint8_t>(bytes[i]);
      if (b == kEsc) {
        i += escapeLength(bytes, i);
        continue;
      }
      control(b);
      ++i;
    }
  }

 private:
  void control(std::uint8_t b) {
    switch (b) {
      case kCr:
        carriageReturn();
        break;
      case kLf:
        lineFeed();
        break;
      case kFf:
        formFeed();
        break;
      case kSo:
        lineDoubleWidth_ = true;
        break;
      case kDc4:
        lineDoubleWidth_ = false;
        break;
      case kSi:
        condensed_ = true;
        break;
      case kDc2:
        condensed_ = false;
        break;
      default:
        // Other control bytes and DEL print nothing.
        if (b >= 32 && b != kDel) print(b);
    }
  }

  int charUnits() const {
    int units = condensed_ ? kCondensedCharUnits : kNormalCharUnits;
    return lineDoubleWidth_ ? 2 * units : units;
  }

  void print(std::uint8_t b) {
    int units = charUnits();
    if (x_ + units > kPrintLineUnits && x_ > 0) {
      // The printer's own line end at the right margin keeps double width.
      x_ = 0;
      advanceLine();
    }
    if (b != ' ') append(b);
    x_ += units;
  }

  void append(std::uint8_t b) {
    auto& runs = sheets_.back().runs;
    bool extends =
        !runs.empty() && runs.back().line == line_ &&
        runs.back().condensed == condensed_ &&
        runs.back().doubleWidth == lineDoubleWidth_ &&
        runs.back().x + runs.back().charUnits() *
                            static_cast<int>(runs.back().text.size()) ==
            x_;
    if (!extends) {
      runs.push_back(PrintRun{line_, x_, condensed_, lineDoubleWidth_, {}});
    }
    runs.back().text += static_cast<char>(b);
  }

  // Double width for the line ends with the line feed (ESC/P's one-line
  // mode), not with the carriage return before it.
  void carriageReturn() { x_ = 0; }

  void lineFeed() {
    lineDoubleWidth_ = false;
    advanceLine();
  }

  void advanceLine() {
    if (++line_ > kPrintLinesPerSheet) nextSheet();
  }

  void nextSheet() {
    sheets_.emplace_back();
    line_ = 1;
  }

  // A form feed also returns the carriage, as the printer does before it
  // feeds the paper.
  void formFeed() {
    nextSheet();
    x_ = 0;
    lineDoubleWidth_ = false;
  }

  std::vector<PrintSheet> sheets_ = std::vector<PrintSheet>(1);
  int line_ = 1;
  int x_ = 0;
  bool condensed_ = false;
  bool lineDoubleWidth_ = false;
};

}  // namespace

std::vector<PrintSheet> renderPrintStream(std::string_view bytes) {
  Renderer renderer;
  renderer.feed(bytes);
  return renderer.take();
}

}  // namespace printer
