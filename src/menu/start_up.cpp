/*
 * Draws the start-up screen and repeats the password prompt until the end answer or an accepted
 * password. Each answer goes first to the comparison with "*" and then to the caller's check, so
 * this code holds no password of its own. Colours are console state that outlasts each write,
 * which is why they are set again around every step.
 */
#include "menu/start_up.h"

#include <array>

#include "base/cp437.h"
#include "ui/screen_colours.h"

namespace menu {
using namespace base::literals;

namespace {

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
// The password is typed black on black, so nobody reads it off the screen.
constexpr screen::Color kHiddenAnswerColor{0, 0};
constexpr screen::Color kWrongPasswordColor{31, 0};

}  // namespace

bool runStartUp(ui::RunState& state, const PasswordCheck& isRight) {
  screen::Console& console = state.console;
  console.clearScreen();
  ui::setColor(console, ui::kFrameColor, ui::kBlackBorder);
  for (const BoxLine& line : kPasswordBox) {
    console.writeLineAt(line.row, kBoxColumn, line.text);
  }
  ui::setColor(console, ui::kTextColor);
  console.setCursor(17, 35);
  ui::setColor(console, ui::kHighlightColor);
  console.writeLine(kEndHint);
  ui::setColor(console, ui::kTextColor);
  for (;;) {
    console.writeAt(20, kBoxColumn, kPrompt);
    // Must follow the prompt, which would otherwise be invisible too.
    ui::setColor(console, kHiddenAnswerColor);
    std::string answer = console.readItem();
    // Tested before the check, so a password of just "*" could not be used to get in.
    if (answer == kEndAnswer) return false;
    if (isRight(answer)) {
      ui::setColor(console, ui::kTextColor);
      return true;
    }
    console.setCursor(23, 26);
    ui::setColor(console, kWrongPasswordColor);
    console.writeLine(kWrongPassword);
    // Without this the next round would write the prompt in the colour of the error message.
    ui::setColor(console, ui::kTextColor);
  }
}

}  // namespace menu
