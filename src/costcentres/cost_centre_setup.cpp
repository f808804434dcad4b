#include "costcentres/cost_centre_setup.h"

namespace costcentres {

// TODO(issue 7): the dialogue itself; until then the menu comes back.
void setUpCostCentres(shell::RunState&) {}

}  // namespace costcentres
