#include "printer/printer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace printer {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBlanks =
    "                                                                ";

bool printable(char byte) { return static_cast<unsigned char>(byte) >= 32; }

// The end of the run of printable bytes in text[from, last): eight bytes at
// a time, since printouts are long runs of text between control bytes. A
// byte below 32 is one whose top three bits are all clear.
std::size_t printableRunEnd(std::string_view text, std::size_t from,
                            std::size_t last) {
  constexpr std::uint64_t kTopBits = 0xE0E0E0E0E0E0E0E0ULL;
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  std::size_t end = from;
  while (end + 8 <= last) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + end, sizeof word);
    std::uint64_t tops = word & kTopBits;
    if (((tops - kOnes) & ~tops & kHighs) != 0) break;  // a zero byte
    end += 8;
  }
  while (end < last && printable(text[end])) ++end;
  return end;
}

}  // namespace

Printer::Printer(PrinterSink& sink) : sink_(sink) {}

void Printer::setPrinterWidth(int width) { width_ = width < 1 ? 1 : width; }

// Every operation hands its bytes to the sink at once, in runs rather than
// byte by byte, so a failing printer is noticed at the byte that fails and
// a printout of thousands of lines costs little; the sinks gather them.
void Printer::append(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (printable(text[i])) {
      if (column_ > width_) {
        sink_.write(kLineEnd);
        column_ = 1;
      }
      std::size_t room = static_cast<std::size_t>(width_ - column_ + 1);
      std::size_t last = std::min(text.size(), i + room);
      std::size_t end = printableRunEnd(text, i, last);
      sink_.write(text.substr(i, end - i));
      column_ += static_cast<int>(end - i);
      i = end;
    } else {
      // Control bytes take no column; a carriage return starts it again.
      std::size_t end = i;
      while (end < text.size() && !printable(text[end])) {
        if (text[end] == '\r') column_ = 1;
        ++end;
      }
      sink_.write(text.substr(i, end - i));
      i = end;
    }
  }
}

void Printer::printText(std::string_view text) { append(text); }

void Printer::printLine(std::string_view text) {
  append(text);
  sink_.write(kLineEnd);
  column_ = 1;
}

void Printer::tabTo(int column) {
  if (column < 1) column = 1;
  if (column > width_) column = (column - 1) % width_ + 1;
  if (column_ > column) {
    sink_.write(kLineEnd);
    column_ = 1;
  }
  // The blanks stay within the width (column is at most the width).
  while (column_ < column) {
    std::size_t count =
        std::min(static_cast<std::size_t>(column - column_), kBlanks.size());
    sink_.write(kBlanks.substr(0, count));
    column_ += static_cast<int>(count);
  }
}

void Printer::endJob(std::string_view label) { sink_.endJob(label); }

}  // namespace printer
