// Everything a dialogue test runs a dialogue on: the scripted console, a
// capturing printer, the in-memory drive A: and the run's state over them.
#pragma once

#include "printer/printer.h"
#include "screen/console.h"
#include "support/memory_diskette.h"
#include "support/memory_printer_sink.h"
#include "support/scripted_backend.h"
#include "ui/run_state.h"

namespace support {

struct DialogueRig {
  ScriptedBackend backend;
  screen::Console console{backend};
  support::MemoryPrinterSink sink;
  printer::Printer printer{sink};
  MemoryDiskette diskette;
  ui::RunState state{console, printer, diskette};
};

}  // namespace support
