#include "journal/journal_entry.h"

namespace journal {

// TODO(issue 5): the dialogue itself; until then the menu comes back.
void runJournalEntry(shell::RunState&) {}

}  // namespace journal
