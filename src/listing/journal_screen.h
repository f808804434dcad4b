// Menu choice 3: a month's journal on the screen, page by page (8 bookings
// on the first page, 10 on later ones), amounts in the picture
// "########.##", a carry-over line at the foot and head of every page
// change, the column totals and the balance at the end. The month file is
// only read (a write-protected diskette can be listed); a month without
// bookings gets the no-entries notice. Failures throw DeviceError for the
// main loop's trap.
#pragma once

#include "ui/run_state.h"

namespace listing {

void showJournal(ui::RunState& state);

}  // namespace listing
