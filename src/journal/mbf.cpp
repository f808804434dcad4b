// TODO(issue 4): the real conversion.
#include "journal/mbf.h"

namespace journal {
double mbfMax() { return 1.7e38; }
MbfBytes encodeMbf(double) { return {}; }
double decodeMbf(const std::uint8_t*) { return 0; }
}  // namespace journal
