// Writing a whole job to a descriptor, for the sinks that write files,
// devices and FIFOs themselves.
#pragma once

#include <string_view>

namespace printer {

/// Writes all of `bytes`, again after a signal or a short write; false,
/// with errno set, when the system refuses.
bool writeAll(int fd, std::string_view bytes);

}  // namespace printer
