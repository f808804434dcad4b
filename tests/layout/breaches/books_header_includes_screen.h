// Must not build on its own: a books/ header that includes a screen/
// header builds wherever its includers see screen/ (ui/ and above), and
// only compiled alone, under books/' include roots, is it refused.
#pragma once

#include "screen/console.h"
