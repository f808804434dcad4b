// Must not build: the printer layer sees only base/.
#include "ui/run_state.h"
