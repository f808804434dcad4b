// A password read from standard input for the commands that ask for one
// without the screens.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/locale_text.h"

namespace app {

/// Reads one line from `fd` (the trailing line end dropped) without echo
/// when `fd` is a terminal, whose modes are restored before this returns,
/// also after SIGINT, SIGTERM, SIGHUP or SIGQUIT, which end the program.
/// On a terminal `prompt` goes to standard error once the echo is off, so
/// that nothing typed after it is shown or dropped. nullopt at end of
/// input with nothing read.
std::optional<std::string> readSecretLine(int fd, std::string_view prompt);

/// The line of readSecretLine typed in the character set of `text`, as
/// UTF-8, the form a password is checked in; a line that is no text of
/// that set comes as it was read, and so passes no check.
std::optional<std::string> readSecretText(int fd, const LocaleText& text,
                                          std::string_view prompt);

}  // namespace app
