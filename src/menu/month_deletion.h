// Menu choice 6: deleting a month's journal. After the month prompt a
// blinking warning is shown, and the file "A:" + month name is deleted only
// when the answer is exactly "JA", after the change log has recorded the
// file's digest and the folder it will be kept in. A failed deletion (missing
// file, write-protected diskette, no drive) is thrown as DeviceError with the
// error context kMonthDeletion, for the main loop's trap.
#pragma once

#include "ui/run_state.h"

namespace menu {

void deleteMonth(ui::RunState &state);

}  // namespace menu
