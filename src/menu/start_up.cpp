#include "menu/start_up.h"

#include <array>

#include "base/cp437.h"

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

}  // namespace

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
