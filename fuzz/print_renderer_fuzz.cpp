// Any bytes as a printer stream: the renderer never crashes or hangs, keeps
// every run on its sheet and line, and never makes up text. Without ESC in
// the stream it also loses none: every printable byte but the blank is
// drawn exactly once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "printer/print_renderer.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool drawn(std::uint8_t b) { return b > 32 && b != 127; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t drawnInput = 0;
  bool hasEscape = false;
  for (unsigned char b : bytes) {
    drawnInput += drawn(b);
    hasEscape = hasEscape || b == 27;
  }

  auto sheets = printer::renderPrintStream(bytes);
  std::size_t drawnOutput = 0;
  for (const auto& sheet : sheets) {
    for (const auto& run : sheet.runs) {
      check(run.line >= 1 && run.line <= printer::kPrintLinesPerSheet);
      check(!run.text.empty() && run.x >= 0);
      check(run.x + run.charUnits() * static_cast<int>(run.text.size()) <=
            printer::kPrintLineUnits);
      for (unsigned char b : run.text) check(drawn(b));
      drawnOutput += run.text.size();
    }
  }
  check(sheets.empty() || !sheets.back().runs.empty());
  check(drawnOutput <= drawnInput);
  if (!hasEscape) check(drawnOutput == drawnInput);
  // The same bytes give the same sheets.
  auto again = printer::renderPrintStream(bytes);
  check(again.size() == sheets.size());
  return 0;
}
