#include "output/journal_screen.h"

namespace output {

// TODO(issue 6): the dialogue itself; until then the menu comes back.
void showJournal(shell::RunState&) {}

}  // namespace output
