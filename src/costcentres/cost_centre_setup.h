// Menu choice 1: appending and correcting cost centres, then their short names.
#pragma once

#include "shell/run_state.h"

namespace costcentres {

void setUpCostCentres(shell::RunState& state);

}  // namespace costcentres
