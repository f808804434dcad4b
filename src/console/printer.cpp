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
  std::string bytes;
  bytes.swap(pending_);
  sink_.write(bytes);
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
  while (column_ < column) send(' ');
  flushPending();
}

void Printer::endJob(std::string_view label) {
  flushPending();
  sink_.endJob(label);
}

}  // namespace console
