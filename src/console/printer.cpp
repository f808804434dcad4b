#include "console/printer.h"

namespace console {
namespace {
// Bytes are handed to the sink in chunks of this size and at the end of
// every printer operation, so a failing printer is noticed at once.
constexpr std::size_t kChunk = 4096;
}  // namespace

Printer::Printer(PrinterSink& sink) : sink_(sink) {}

void Printer::setPrinterWidth(int width) { width_ = width < 1 ? 1 : width; }

void Printer::send(char byte) {
  auto b = static_cast<unsigned char>(byte);
  if (b >= 32) {
    if (column_ > width_) {
      pending_ += "\r\n";
      column_ = 1;
    }
    ++column_;
  } else if (b == '\r') {
    column_ = 1;
  }
  pending_ += byte;
  if (pending_.size() >= kChunk) flushPending();
}

void Printer::flushPending() {
  if (pending_.empty()) return;
  // Emptied even when the sink throws, so no byte is sent twice; clear()
  // keeps the buffer, so printing a line allocates nothing.
  struct Emptied {
    std::string& bytes;
    ~Emptied() { bytes.clear(); }
  } emptied{pending_};
  sink_.write(pending_);
}

void Printer::printText(std::string_view text) {
  for (char c : text) send(c);
  flushPending();
}

void Printer::printLine(std::string_view text) {
  for (char c : text) send(c);
  send('\r');
  send('\n');
  flushPending();
}

void Printer::tabTo(int column) {
  if (column < 1) column = 1;
  if (column > width_) column = (column - 1) % width_ + 1;
  if (column_ > column) {
    send('\r');
    send('\n');
  }
  // The blanks stay within the width (column is at most the width), so
  // they go in one piece.
  if (column_ < column) {
    pending_.append(static_cast<std::size_t>(column - column_), ' ');
    column_ = column;
  }
  flushPending();
}

void Printer::endJob(std::string_view label) {
  flushPending();
  sink_.endJob(label);
}

}  // namespace console
