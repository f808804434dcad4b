// Must not build: one dialogue's folder never sees another's.
#include "listing/journal_screen.h"
