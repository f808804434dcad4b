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

namespace terminal {
namespace {

constexpr const char* kWhatWorks =
    "; the cash book needs a full-screen terminal such as xterm or linux";

bool isUnsetLocale(const char* name) {
  if (name == nullptr) return true;
  std::string_view locale = name;
  return locale == "C" || locale == "POSIX";
}

}  // namespace

void useTerminalLocale() {
  const char* chosen = setlocale(LC_CTYPE, "");
  if (chosen == nullptr || isUnsetLocale(chosen)) {
    // Stays C (plain ASCII, with stand-ins) where C.UTF-8 is missing.
    if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) setlocale(LC_CTYPE, "C");
  }
}

std::string terminalProblem() {
  const char* name = std::getenv("TERM");
  if (name == nullptr || *name == '\0') {
    return std::string("TERM is not set") + kWhatWorks;
  }
  std::string term = name;
  int status = 0;
  if (setupterm(name, STDOUT_FILENO, &status) != OK) {
    if (status == -1) {
      return "cannot find the terminal descriptions (terminfo) for TERM=" +
             term + kWhatWorks;
    }
    return "unknown terminal type TERM=" + term + kWhatWorks;
  }
  const char* cursorAddress = tigetstr("cup");
  bool placesCursor =
      cursorAddress != nullptr && cursorAddress != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!placesCursor) {
    return "the terminal type TERM=" + term + " cannot place the cursor" +
           kWhatWorks;
  }
  return "";
}

}  // namespace terminal
