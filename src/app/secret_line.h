// A password read from standard input for the commands that ask for one
// without the screens.
#pragma once

#include <optional>
#include <string>

namespace app {

/// Reads one line from `fd` (the trailing line end dropped) without echo
/// when `fd` is a terminal, whose modes are restored before this returns,
/// also after SIGINT, SIGTERM, SIGHUP or SIGQUIT, which end the program.
/// nullopt at end of input with nothing read.
std::optional<std::string> readSecretLine(int fd);

}  // namespace app
