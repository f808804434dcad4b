// Menu choice 2: booking receipts and expenditures into a month's journal.
// Asks for the month, finishes a change of diskette of that month that was
// cut short (diskette_continuation.h), reads the cost centres, opens the
// month file and books one entry after the other until "E" is typed in the
// date field or the file's last booking record is taken, when the month
// goes on on a fresh diskette. Each confirmed booking is stored with the header
// that counts it and both are on the disk before the next field is asked, so a
// broken-off dialogue (a device error, a killed terminal) loses no
// confirmed booking. The change log's entry for the booking (the record's
// bytes and the new header) is on the disk before either is written. Device
// failures throw DeviceError for the main loop.
#pragma once

#include "ui/run_state.h"

namespace entry {

void runJournalEntry(ui::RunState &state);

}  // namespace entry
