// The end of work: all files closed, the closing screen, one line to the
// printer (bytes 14, 13, 10 at width 80), a pause, an empty screen.
#pragma once

#include <optional>

#include "ui/run_state.h"

namespace menu {

/// Exit statuses of the cash book itself.
inline constexpr int kExitNormal = 0;
/// The printer never took the closing line and the operator left with a
/// key while the printer message and the closing screen alternated.
inline constexpr int kExitPrinterNeverReady = 4;

/// One run of the end of work; a printer that is not ready throws
/// DeviceError 27 from the printer line.
void runEndOfWork(ui::RunState& state);

/// The end of work until it succeeds: while the printer is not ready the
/// printer message and the closing screen alternate, and a key pressed
/// meanwhile ends the program without the printer line. Returns the exit
/// status, or nullopt when another failure (a diskette that cannot take
/// the last file) sends the work back to the main menu after its message.
std::optional<int> endTheWork(ui::RunState& state);

}  // namespace menu
