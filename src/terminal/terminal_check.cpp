/*
 * Settles the locale's character set and then tests the terminal type through terminfo alone,
 * without starting curses, so a refusal can still be printed as ordinary text. The two functions
 * share no data: one changes the process-wide LC_CTYPE, the other loads a terminal description and
 * frees it again once it has been examined.
 */
#include "terminal/terminal_check.h"

// See curses_backend.cpp: ncurses' "struct screen" against our namespace.
#define screen ncurses_screen
#include <curses.h>
#include <term.h>
#undef screen
#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "base/translation.h"

namespace terminal {
namespace {

bool isUnsetLocale(const char* name) {
  if (name == nullptr) return true;
  std::string_view locale = name;
  return locale == "C" || locale == "POSIX";
}

}  // namespace

void useTerminalLocale() {
  // Null means the environment names a locale that is not installed; it is then treated like an
  // unset one.
  const char* chosen = setlocale(LC_CTYPE, "");
  if (chosen == nullptr || isUnsetLocale(chosen)) {
    // Stays C (plain ASCII, with stand-ins) where C.UTF-8 is missing.
    if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) setlocale(LC_CTYPE, "C");
  }
}

std::string terminalProblem() {
  const char* name = std::getenv("TERM");
  if (name == nullptr || *name == '\0') {
    return base::tr(
        "TERM is not set; the cash book needs a full-screen terminal such "
        "as xterm or linux");
  }
  std::string term = name;
  int status = 0;
  // Passing a status pointer makes setupterm return on failure; with a null pointer it would print
  // its own message and exit. A status of -1 means no terminfo database was found.
  if (setupterm(name, STDOUT_FILENO, &status) != OK) {
    if (status == -1) {
      return base::fill(
          base::tr("cannot find the terminal descriptions (terminfo) for "
                   "TERM={1}; the cash book needs a full-screen terminal "
                   "such as xterm or linux"),
          {term});
    }
    return base::fill(
        base::tr("unknown terminal type TERM={1}; the cash book needs a "
                 "full-screen terminal such as xterm or linux"),
        {term});
  }
  // tigetstr has two failure values: null for an absent capability, (char*)-1 for a name that is
  // no string capability.
  const char* cursorAddress = tigetstr("cup");
  bool placesCursor =
      cursorAddress != nullptr && cursorAddress != reinterpret_cast<char*>(-1);
  // Frees the description cursorAddress may point into, so the test above has to come first.
  del_curterm(cur_term);
  if (!placesCursor) {
    return base::fill(
        base::tr("the terminal type TERM={1} cannot place the cursor; the "
                 "cash book needs a full-screen terminal such as xterm or "
                 "linux"),
        {term});
  }
  return "";
}

}  // namespace terminal
