/*
 * Runs the screen dialogue that leads up to the distribution printout. The cost-centre count and
 * headings are read from the diskette before anything is asked, so a failed read ends the dialogue
 * ahead of the first question. The month travels to the print job in the run state, the page
 * number as a plain number.
 */
#include "printouts/distribution_print.h"

#include <string>
#include <string_view>

#include "base/cp437.h"
#include "base/number_text.h"
#include "printouts/condensed_print.h"
#include "printouts/distribution_job.h"
#include "printouts/print_questions.h"
#include "ui/message_box.h"
#include "ui/month_prompt.h"
#include "ui/screen_colours.h"

namespace printouts {
using namespace base::literals;

namespace {

constexpr std::string_view kTitle =
    " A U S D R U C K   D E R   B E T R I E B S A U S G A B E N ";
constexpr std::string_view kPrinterPrompt = "Drucker bitte einschalten";
constexpr std::string_view kPagePrompt = "             Nächste Seite "_cp;

// The error context is set before the first read, so that a failure in either load is reported
// under it. The count comes first because the headings are loaded by it.
void loadTable(ui::RunState &state) {
  state.errorContext = ui::ErrorContext::kDistribution;
  state.centres.loadCount(state.diskette);
  state.console.clearScreen();
  state.centres.loadHeadingsByCount(state.diskette);
}

void drawTitle(screen::Console &console) {
  console.clearScreen();
  ui::setColor(console, ui::kTitleColor);
  console.writeLineAt(6, 12, kTitle);
  ui::setColor(console, ui::kTextColor);
}

}  // namespace

void printDistribution(ui::RunState &state) {
  screen::Console &console = state.console;
  loadTable(state);
  drawTitle(console);
  // The answer is not used: the question gives time to switch the printer
  // on.
  console.setCursor(kPrinterQuestionRow, kQuestionColumn);
  console.readLine(kPrinterPrompt);
  // Has to come before printDistributionJob, which relies on condensed print in the same job.
  startCondensedPrint(state.printer);
  if (!ui::askMonth(state)) return;
  console.setCursor(kFirstPageQuestionRow, kQuestionColumn);
  double firstPage = base::numberValue(console.readLine(kPagePrompt));
  if (printDistributionJob(state, state.monthName, firstPage) ==
      DistributionOutcome::kNoBookings) {
    ui::showNoEntriesNotice(state);
  }
}

}  // namespace printouts
