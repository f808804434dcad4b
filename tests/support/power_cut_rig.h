// What the power-cut tests of the dialogues run on: a drive A: below a
// root that the fault host records, a host diskette on it through that
// host, and the run's state over it with a scripted console (`Keys`) and a
// capturing printer.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "diskette/host_diskette.h"
#include "printer/printer.h"
#include "screen/console.h"
#include "support/fault_host_calls.h"
#include "support/memory_printer_sink.h"
#include "support/scripted_backend.h"
#include "support/temp_directory.h"
#include "ui/run_state.h"

namespace support {

template <typename Keys = ScriptedBackend>
class PowerCutRig : public testing::Test {
 protected:
  explicit PowerCutRig(const std::string& prefix) : root_(prefix) {}

  /// From here on every change below the root is recorded.
  void startRecording() {
    host_ = std::make_unique<FaultHostCalls>(root_.path());
    disk_ = std::make_unique<diskette::HostDiskette>(drive().string(), *host_);
    state_ = std::make_unique<ui::RunState>(console_, printer_, *disk_);
  }
  void lines(std::initializer_list<std::string_view> answers) {
    for (std::string_view answer : answers) keys_.line(answer);
  }
  std::filesystem::path drive() const { return root_.path() / "A"; }

  TempDirectory root_;
  Keys keys_;
  screen::Console console_{keys_};
  MemoryPrinterSink sink_;
  printer::Printer printer_{sink_};
  std::unique_ptr<FaultHostCalls> host_;
  std::unique_ptr<diskette::HostDiskette> disk_;
  std::unique_ptr<ui::RunState> state_;
};

}  // namespace support
