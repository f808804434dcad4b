// Menu choice 5: the business expenses of a month by cost centre, printed.
#pragma once

#include "shell/run_state.h"

namespace costcentres {

void printDistribution(shell::RunState& state);

}  // namespace costcentres
