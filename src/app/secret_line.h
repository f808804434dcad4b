// A password read from standard input for the commands that ask for one
// without the screens.
#pragma once

#include <optional>
#include <string>

#include "app/locale_text.h"

namespace app {

/// Reads one line from `fd` (the trailing line end dropped) without echo
/// when `fd` is a terminal, whose modes are restored before this returns,
/// also after SIGINT, SIGTERM, SIGHUP or SIGQUIT, which end the program.
/// nullopt at end of input with nothing read.
std::optional<std::string> readSecretLine(int fd);

/// The line of readSecretLine typed in the character set of `text`, as
/// UTF-8, the form a password is checked in; a line that is no text of
/// that set comes as it was read, and so passes no check.
std::optional<std::string> readSecretText(int fd, const LocaleText& text);

}  // namespace app
