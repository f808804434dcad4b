// Must not build: base/ is the ground floor and sees nothing above it.
#include "diskette/data_diskette.h"
