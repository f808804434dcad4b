// Menu choice 6: deleting a month's journal after a warning and "JA".
#pragma once

#include "shell/run_state.h"

namespace shell {

void deleteMonth(shell::RunState& state);

}  // namespace shell
