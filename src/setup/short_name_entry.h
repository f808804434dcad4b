// The short names of cost centres 1 to centreCount, one screen each, typed
// right after the cost centres were saved. "A:KURZ" is written line by line
// as each name is confirmed; the diskette puts the new file in place only
// when it is closed after the last name, so a broken-off entry leaves the
// old short names; the change log's entry for them comes right before that
// close. A missing "A:KURZ" before the entry is no error (error
// context kSetupShortNames): the names keep their in-memory values.
#pragma once

#include "ui/run_state.h"

namespace setup {

void enterShortNames(ui::RunState &state);

}  // namespace setup
