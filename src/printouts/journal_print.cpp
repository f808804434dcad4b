/*
 * Asks for the printer, the month and the first page number, then hands month and number to the
 * print job. Condensed print is switched on between the first two questions, since the job relies
 * on it and does not send it itself.
 */
#include "printouts/journal_print.h"

#include <string_view>

#include "base/cp437.h"
#include "base/number_text.h"
#include "printouts/condensed_print.h"
#include "printouts/journal_print_job.h"
#include "printouts/print_questions.h"
#include "ui/message_box.h"
#include "ui/month_prompt.h"
#include "ui/screen_colours.h"

namespace printouts {
using namespace base::literals;

namespace {
constexpr std::string_view kTitle = " A U S D R U C K  D E S  J O U R N A L S ";
constexpr std::string_view kSwitchOnPrompt = "Drucker bitte einschalten ";
constexpr std::string_view kFirstPagePrompt = "            Nächste Seite "_cp;
}  // namespace

void printJournal(ui::RunState &state) {
  screen::Console &console = state.console;
  console.clearScreen();
  ui::setColor(console, ui::kTitleColor);
  console.writeLineAt(5, 21, kTitle);
  ui::setColor(console, ui::kTextColor);
  console.setCursor(kPrinterQuestionRow, kQuestionColumn);
  console.readLine(kSwitchOnPrompt);
  startCondensedPrint(state.printer);
  // A false result ends the dialogue without a printout; the start of condensed print has been
  // sent by then.
  if (!ui::askMonth(state)) return;
  console.setCursor(kFirstPageQuestionRow, kQuestionColumn);
  double firstPage = base::numberValue(console.readLine(kFirstPagePrompt));
  // Nothing more goes to the screen until the printout is done.
  if (!printJournalJob(state, state.monthName, firstPage)) {
    ui::showNoEntriesNotice(state);
  }
}

}  // namespace printouts
