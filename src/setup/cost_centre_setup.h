// Menu choice 1: appending and correcting cost centres on two pages of
// eight, then their short names. Cost centres are only appended and
// changed, never removed. Nothing is written unless the operator says yes
// to "Aufzeichnen"; then "A:AUFTEIL", "A:AUFZÄHL" and, through
// enterShortNames, "A:KURZ" are written, each save logged in the change
// log (books/change_log.h) before it takes place. A missing "A:AUFTEIL" at the
// start means no cost centres (error context kSetupHeadings); other failures
// are thrown as DeviceError for the main loop's trap, which leaves every file
// whose writing was broken off as it was.
#pragma once

#include "ui/run_state.h"

namespace setup {

void setUpCostCentres(ui::RunState &state);

}  // namespace setup
