// TODO(issue 3): run the command per job.
#include "console/command_printer_sink.h"

#include "console/device_error.h"

namespace console {

CommandPrinterSink::CommandPrinterSink(std::string command)
    : command_(std::move(command)) {}
CommandPrinterSink::~CommandPrinterSink() = default;
// Throws whatever the bytes are, even none, so a caller learns at once that nothing was printed;
// endJob returns without a report.
void CommandPrinterSink::write(std::string_view) {
  throw DeviceError(ErrorCode::kPrinterNotReady, "not built yet");
}
void CommandPrinterSink::endJob(std::string_view) {}

}  // namespace console
