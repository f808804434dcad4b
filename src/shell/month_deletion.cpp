#include "shell/month_deletion.h"

namespace shell {

// TODO(issue 7): the dialogue itself; until then the menu comes back.
void deleteMonth(shell::RunState&) {}

}  // namespace shell
