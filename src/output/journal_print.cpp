/*
 * Runs the dialogue for printing a journal: it waits for the printer, asks for month and first
 * page, and hands both to the print job. A job that reports false leads to the notice that there
 * are no entries.
 */
#include "output/journal_print.h"

#include <string_view>

#include "console/cp437.h"
#include "console/number_text.h"
#include "output/journal_print_job.h"
#include "shell/message_box.h"
#include "shell/month_prompt.h"

namespace output {
using namespace console::literals;

namespace {
constexpr std::string_view kTitle = " A U S D R U C K  D E S  J O U R N A L S ";
constexpr std::string_view kSwitchOnPrompt = "Drucker bitte einschalten ";
constexpr std::string_view kFirstPagePrompt = "            Nächste Seite "_cp;
}  // namespace

void printJournal(shell::RunState &state) {
  console::Console &console = state.console;
  console.clearScreen();
  console.setColor(14, 4);
  console.writeLineAt(5, 21, kTitle);
  console.setColor(14, 0);
  console.setCursor(9, 28);
  // Only waits for Enter; the answer is dropped. Condensed print is started before the month is
  // known, so it is sent even when the month prompt returns false.
  console.readLine(kSwitchOnPrompt);
  startCondensedPrint(state.printer);
  if (!shell::askMonth(state)) return;
  console.setCursor(11, 28);
  double firstPage = console::numberValue(console.readLine(kFirstPagePrompt));
  // Nothing more goes to the screen until the printout is done.
  if (!printJournalJob(state, state.monthName, firstPage)) {
    shell::showNoEntriesNotice(state);
  }
}

}  // namespace output
