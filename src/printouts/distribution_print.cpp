#include "printouts/distribution_print.h"

#include <string>
#include <string_view>

#include "base/cp437.h"
#include "base/number_text.h"
#include "printouts/condensed_print.h"
#include "printouts/distribution_job.h"
#include "ui/message_box.h"
#include "ui/month_prompt.h"

namespace printouts {
using namespace base::literals;

namespace {

constexpr std::string_view kTitle =
    " A U S D R U C K   D E R   B E T R I E B S A U S G A B E N ";
constexpr std::string_view kPrinterPrompt = "Drucker bitte einschalten";
constexpr std::string_view kPagePrompt = "             Nächste Seite "_cp;

void loadTable(ui::RunState &state) {
  state.errorContext = ui::ErrorContext::kDistribution;
  state.centres.loadCount(state.diskette);
  state.console.clearScreen();
  state.centres.loadHeadingsByCount(state.diskette);
}

void drawTitle(screen::Console &console) {
  console.clearScreen();
  console.setColor(14, 4);
  console.writeLineAt(6, 12, kTitle);
  console.setColor(14, 0);
}

}  // namespace

void printDistribution(ui::RunState &state) {
  screen::Console &console = state.console;
  loadTable(state);
  drawTitle(console);
  // The answer is not used: the question gives time to switch the printer
  // on.
  console.setCursor(9, 28);
  console.readLine(kPrinterPrompt);
  startCondensedPrint(state.printer);
  if (!ui::askMonth(state)) return;
  console.setCursor(11, 28);
  double firstPage = base::numberValue(console.readLine(kPagePrompt));
  if (printDistributionJob(state, state.monthName, firstPage) ==
      DistributionOutcome::kNoBookings) {
    ui::showNoEntriesNotice(state);
  }
}

}  // namespace printouts
