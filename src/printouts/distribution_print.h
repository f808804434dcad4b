// Menu choice 5: the business expenses of a month by cost centre, printed.
// Loads the cost-centre count and headings (a missing file is thrown with
// the error context kDistribution, which the trap answers with "NOCH KEIN
// VERTEILER ANGELEGT"), asks for the printer, the month and the first page
// number, and prints with printDistributionJob. A month without bookings gets
// the no-entries notice.
#pragma once

#include "ui/run_state.h"

namespace printouts {

void printDistribution(ui::RunState &state);

}  // namespace printouts
