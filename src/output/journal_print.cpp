#include "output/journal_print.h"

namespace output {

// TODO(issue 6): the dialogue itself; until then the menu comes back.
void printJournal(shell::RunState&) {}

}  // namespace output
