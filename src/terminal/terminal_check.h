// What must hold before the cash book takes over the terminal, checked
// while standard error still reaches the user: the locale that says how
// characters are sent, and a terminal type that can address the cursor.
#pragma once

#include <string>

namespace terminal {

/// Takes the character set from the environment's locale (LC_ALL, LC_CTYPE
/// or LANG), whatever it is: the screen is sent and the keys are read in
/// it. Without a locale (C or POSIX) the terminal is taken to speak UTF-8,
/// as nearly every terminal does. Sets only LC_CTYPE.
void useTerminalLocale();

/// "" when $TERM names a terminal that terminfo knows and that can place
/// the cursor; otherwise what is wrong, for standard error.
std::string terminalProblem();

}  // namespace terminal
