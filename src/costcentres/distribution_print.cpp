#include "costcentres/distribution_print.h"

namespace costcentres {

// TODO(issue 7): the dialogue itself; until then the menu comes back.
void printDistribution(shell::RunState&) {}

}  // namespace costcentres
