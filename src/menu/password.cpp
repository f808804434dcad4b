/*
 * Hashes and verifies the password with libsodium's Argon2, tests whether a new password can be
 * typed at the prompt, reads a secret line from a terminal with the echo off, and runs the
 * start-up screen. Hashing and verifying both initialise libsodium first, and a stored text that
 * does not look like a hash is refused before libsodium sees it. The secret reader shares the
 * saved terminal modes with a signal handler, so the order in which it sets and clears them
 * matters.
 */
#include "menu/password.h"

#include <errno.h>
#include <signal.h>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <array>

#include "base/cp437.h"

namespace menu {
using namespace base::literals;

namespace {

// Interactive time cost with less memory than libsodium's interactive
// preset (64 MiB), still above the usual Argon2id minimum of 19 MiB.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t kMemLimit = 19u * 1024 * 1024;

constexpr int kBoxColumn = 6;
struct BoxLine {
  int row;
  std::string_view text;
};
constexpr std::array kPasswordBox = {
    BoxLine{
        11,
        "▌╔══════════════════════════════════════════════════════════════════╗▐"_cp},
    BoxLine{
        12,
        "▌║** BITTE LEGEN SIE DIE DATENDISKETTE INS LAUFWERK A UND GEBEN   **║▐"_cp},
    BoxLine{
        13,
        "▌║*******               SIE IHR PAßWORT EIN !!!              *******║▐"_cp},
    BoxLine{
        14,
        "▌╚══════════════════════════════════════════════════════════════════╝▐"_cp},
};
constexpr std::string_view kEndHint = "* = ENDE";
constexpr std::string_view kPrompt = "Geben Sie Ihr Paßwort ein:"_cp;
constexpr std::string_view kWrongPassword = "      Falsches Paßwort "_cp;
constexpr std::string_view kEndAnswer = "*";

// sodium_init returns 1 when the library is already initialised, so repeated calls succeed; only a
// negative result is a failure.
bool sodiumReady() { return sodium_init() >= 0; }

// The terminal modes to put back if a signal ends the program while the
// echo is off; written before the echo goes off, read only by the handler.
struct termios savedModes;
// -1 means there is nothing to restore; the descriptor is set only after savedModes has been
// filled.
volatile sig_atomic_t savedModesFd = -1;

// Uses only async-signal-safe calls, hence _exit and not exit. The status follows the shell's
// convention: SIGINT (2) gives 130.
extern "C" void restoreModesAndLeave(int signal) {
  if (savedModesFd >= 0) tcsetattr(savedModesFd, TCSANOW, &savedModes);
  _exit(128 + signal);
}

}  // namespace

// An empty result means failure, such as too little memory. The text carries a random salt, so two
// hashes of one password differ and must be compared through verifyPassword.
std::string hashPassword(std::string_view password) {
  if (!sodiumReady()) return {};
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), kOpsLimit,
                        kMemLimit) != 0) {
    return {};
  }
  return out;
}

// Salt and costs are read from the hash itself, so hashes made with other limits still verify.
bool verifyPassword(const std::string& hash, std::string_view answer) {
  if (!sodiumReady() || !looksLikePasswordHash(hash)) return false;
  return crypto_pwhash_str_verify(hash.c_str(), answer.data(), answer.size()) ==
         0;
}

bool looksLikePasswordHash(std::string_view text) {
  // The size must stay below the constant because crypto_pwhash_STRBYTES counts the terminating
  // null.
  return (text.starts_with("$argon2id$") || text.starts_with("$argon2i$")) &&
         text.size() < crypto_pwhash_STRBYTES;
}

// Conversion comes first so that the length is counted in characters: "Paßwo" is six bytes in
// UTF-8 but five in code page 437. An accepted password is returned in its code page 437 form.
NewPassword checkNewPassword(std::string_view utf8) {
  auto cp437 = base::utf8ToCp437(utf8);
  if (!cp437) return {PasswordRefusal::kNoCodePage437Form, {}};
  for (char c : *cp437) {
    // Where char is signed, "ß" (0xE1) would be negative and pass for a control character without
    // this cast.
    auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) return {PasswordRefusal::kNoCodePage437Form, {}};
  }
  if (cp437->size() != 5) return {PasswordRefusal::kNotFiveCharacters, {}};
  if (cp437->front() == ' ' || cp437->back() == ' ') {
    return {PasswordRefusal::kBlankAtEnd, {}};
  }
  return {PasswordRefusal::kAccepted, *cp437};
}

std::string_view refusalText(PasswordRefusal refusal) {
  switch (refusal) {
    case PasswordRefusal::kAccepted:
      return "accepted";
    case PasswordRefusal::kNotFiveCharacters:
      return "the password must be exactly five characters long";
    case PasswordRefusal::kBlankAtEnd:
      return "the password must not begin or end with a blank";
    case PasswordRefusal::kNoCodePage437Form:
      return "the password holds a character that cannot be typed at the "
             "password prompt";
  }
  return "refused";
}

// Returns nullopt when the input ends before any byte, but an empty string for an empty line.
// Input that is not a terminal is read without touching modes or signals.
std::optional<std::string> readSecretLine(int fd) {
  bool quiet = isatty(fd) && tcgetattr(fd, &savedModes) == 0;
  constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  constexpr int kSignalCount = 4;
  struct sigaction previous[kSignalCount];
  if (quiet) {
    // Set before the handlers are installed, so a signal caught at any later point finds modes to
    // restore.
    savedModesFd = fd;
    for (int i = 0; i < kSignalCount; ++i) {
      struct sigaction action = {};
      action.sa_handler = restoreModesAndLeave;
      sigemptyset(&action.sa_mask);
      sigaction(kSignals[i], &action, &previous[i]);
    }
    struct termios silent = savedModes;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still echoes the Enter key, so later output starts on a new line.
    silent.c_lflag |= ECHONL;
    tcsetattr(fd, TCSAFLUSH, &silent);
  }
  std::string line;
  bool gotAny = false;
  for (;;) {
    char c;
    // Reading single bytes leaves whatever follows the newline in the descriptor for the next
    // reader.
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    gotAny = true;
    if (c == '\n') break;
    line += c;
  }
  if (quiet) {
    // The echo returns before the old handlers do; in the other order a signal in between could
    // end the program with the echo still off.
    tcsetattr(fd, TCSAFLUSH, &savedModes);
    savedModesFd = -1;
    for (int i = 0; i < kSignalCount; ++i)
      sigaction(kSignals[i], &previous[i], nullptr);
  }
  if (!gotAny) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool runStartUp(ui::RunState& state, const PasswordCheck& isRight) {
  screen::Console& console = state.console;
  console.clearScreen();
  console.setColor(14, 4, 0);
  for (const BoxLine& line : kPasswordBox) {
    console.writeLineAt(line.row, kBoxColumn, line.text);
  }
  console.setColor(14, 0);
  console.setCursor(17, 35);
  console.setColor(14, 1);
  console.writeLine(kEndHint);
  console.setColor(14, 0);
  for (;;) {
    console.writeAt(20, kBoxColumn, kPrompt);
    // Black on black hides the typing; both ways on from a checked answer set a visible colour
    // again.
    console.setColor(0, 0);
    std::string answer = console.readItem();
    if (answer == kEndAnswer) return false;
    if (isRight(answer)) {
      console.setColor(14, 0);
      return true;
    }
    console.setCursor(23, 26);
    console.setColor(31);
    console.writeLine(kWrongPassword);
    console.setColor(14, 0);
  }
}

}  // namespace menu
