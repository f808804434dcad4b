#include "printer/printer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>

#include "base/device_error.h"

namespace printer {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool printable(char byte) { return static_cast<unsigned char>(byte) >= 32; }

std::uint64_t load8(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Not zero when a byte of `word` is below 32: one whose top three bits are
// all clear.
std::uint64_t controlBytes(std::uint64_t word) {
  constexpr std::uint64_t kTopBits = 0xE0E0E0E0E0E0E0E0ULL;
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  std::uint64_t tops = word & kTopBits;
  return (tops - kOnes) & ~tops & kHighs;  // a zero byte among the tops
}

// The end of the run of printable bytes in text[from, last): eight bytes at
// a time, since printouts are long runs of text between control bytes.
std::size_t printableRunEnd(std::string_view text, std::size_t from,
                            std::size_t last) {
  std::size_t end = from;
  while (end + 8 <= last && controlBytes(load8(text.data() + end)) == 0) {
    end += 8;
  }
  while (end < last && printable(text[end])) ++end;
  return end;
}

// Copies `text` to `to` and says whether it is all printable; eight bytes
// at a time, the last eight overlapping the others.
bool copyPrintable(std::string_view text, char* to) {
  const char* from = text.data();
  std::size_t size = text.size();
  if (size < 8) {
    if (size < 4) {
      for (std::size_t i = 0; i < size; ++i) {
        if (!printable(from[i])) return false;
        to[i] = from[i];
      }
      return true;
    }
    // Four bytes twice, overlapping, as a word of eight.
    std::uint32_t first;
    std::uint32_t last;
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&last, from + size - 4, sizeof last);
    std::memcpy(to, &first, sizeof first);
    std::memcpy(to + size - 4, &last, sizeof last);
    return controlBytes(first | std::uint64_t{last} << 32) == 0;
  }
  std::uint64_t control = 0;
  for (std::size_t i = 0; i + 8 < size; i += 8) {
    std::uint64_t word = load8(from + i);
    control |= controlBytes(word);
    std::memcpy(to + i, &word, sizeof word);
  }
  std::uint64_t last = load8(from + size - 8);
  std::memcpy(to + size - 8, &last, sizeof last);
  return (control | controlBytes(last)) == 0;
}

}  // namespace

Printer::Printer(PrinterSink& sink) : sink_(sink) {}

Printer::~Printer() {
  // A job that an exception broke off is over: what it still held would
  // only meet the same failure, or a stop check that throws again while
  // the stack unwinds, which would end the program on the spot.
  if (std::uncaught_exceptions() > 0) return;
  try {
    flush();
  } catch (const std::exception&) {
    // Nobody is left to tell. The program ends every job before; this
    // keeps what a job left without its end still held.
  }
}

void Printer::setPrinterWidth(int width) { width_ = width < 1 ? 1 : width; }

// A printout sends some 55,000 pieces of a few bytes each; a call of the
// sink for each cost more than the printout itself.
void Printer::hold(std::string_view bytes) {
  if (bytes.size() > kHeldBytes - held_) {
    flush();
    if (bytes.size() >= kHeldBytes) {
      pass(bytes);
      return;
    }
  }
  std::memcpy(buffer_.data() + held_, bytes.data(), bytes.size());
  held_ += bytes.size();
}

// In steps of kBlankStep: the buffer has that much room beyond kHeldBytes
// for the blanks past the count.
void Printer::putBlanks(std::size_t count) {
  char* to = buffer_.data() + held_;
  for (std::size_t i = 0; i < count; i += kBlankStep) {
    std::memset(to + i, ' ', kBlankStep);
  }
  held_ += count;
}

void Printer::holdBlanks(std::size_t count) {
  while (count > 0) {
    if (held_ == kHeldBytes) flush();
    std::size_t part = std::min(count, kHeldBytes - held_);
    putBlanks(part);
    count -= part;
  }
}

// Most texts are a field of printable bytes that fits the line and the
// buffer; the rest takes append. (A narrower width may have left the column
// past the line.)
bool Printer::holdField(std::string_view text) {
  int room = width_ - column_ + 1;
  if (room < 0 || text.size() > static_cast<std::size_t>(room) ||
      text.size() > kHeldBytes - held_ ||
      !copyPrintable(text, buffer_.data() + held_)) {
    return false;
  }
  held_ += text.size();
  column_ += static_cast<int>(text.size());
  return true;
}

void Printer::holdLineEnd() {
  if (held_ + kLineEnd.size() > kHeldBytes) flush();
  buffer_[held_] = kLineEnd[0];
  buffer_[held_ + 1] = kLineEnd[1];
  held_ += kLineEnd.size();
  column_ = 1;
}

// Until the sink has taken them, the job counts as unreached: after a
// failure the next call that prints passes its bytes on at once.
void Printer::pass(std::string_view bytes) {
  jobReached_ = false;
  sink_.write(bytes);
  jobReached_ = true;
}

void Printer::flush() {
  if (held_ == 0) return;
  std::string_view bytes(buffer_.data(), held_);
  // Lost on a failure, as the sink lost them: the next job starts afresh.
  held_ = 0;
  pass(bytes);
}

void Printer::append(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (printable(text[i])) {
      if (column_ > width_) holdLineEnd();
      std::size_t room = static_cast<std::size_t>(width_ - column_ + 1);
      std::size_t last = std::min(text.size(), i + room);
      std::size_t end = printableRunEnd(text, i, last);
      hold(text.substr(i, end - i));
      column_ += static_cast<int>(end - i);
      i = end;
    } else {
      // Control bytes take no column; a carriage return starts it again.
      std::size_t end = i;
      while (end < text.size() && !printable(text[end])) {
        if (text[end] == '\r') column_ = 1;
        ++end;
      }
      hold(text.substr(i, end - i));
      i = end;
    }
  }
}

void Printer::printText(std::string_view text) {
  if (!holdField(text)) append(text);
  passOnFirstBytes();
}

void Printer::printLine(std::string_view text) {
  if (!holdField(text)) append(text);
  holdLineEnd();
  passOnFirstBytes();
}

void Printer::tabTo(int column) {
  if (column < 1) column = 1;
  if (column > width_) column = (column - 1) % width_ + 1;
  if (column_ > column) holdLineEnd();
  // The blanks stay within the width (column is at most the width).
  if (column_ < column) {
    auto count = static_cast<std::size_t>(column - column_);
    // Blanks that fit go straight in: through holdBlanks's loop every
    // tab would cost the printed journal a sixth more time.
    if (count <= kHeldBytes - held_) {
      putBlanks(count);
    } else {
      holdBlanks(count);
    }
    column_ = column;
  }
  passOnFirstBytes();
}

void Printer::endJob(std::string_view label) {
  try {
    flush();
  } catch (const base::DeviceError&) {
    jobReached_ = false;
    sink_.endJob(label);
    throw;
  }
  jobReached_ = false;
  sink_.endJob(label);
}

}  // namespace printer
