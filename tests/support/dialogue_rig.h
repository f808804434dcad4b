// Everything a dialogue test runs a dialogue on: the scripted console, a
// capturing printer, the in-memory drive A: and the run's state over them.
#pragma once

#include "console/console.h"
#include "console/printer.h"
#include "console/printer_sink.h"
#include "shell/run_state.h"
#include "support/memory_diskette.h"
#include "support/scripted_backend.h"

namespace support {

struct DialogueRig {
  ScriptedBackend backend;
  console::Console console{backend};
  console::MemoryPrinterSink sink;
  console::Printer printer{sink};
  MemoryDiskette diskette;
  shell::RunState state{console, printer, diskette};
};

}  // namespace support
