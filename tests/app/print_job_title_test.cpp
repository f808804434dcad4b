// Jobs reached CUPS named "(stdin)": nothing of the printout's title came
// to the print command. Each job's command now finds it as
// KASSABUCH_TITLE, from the menu's printouts, whose first byte goes out
// before the month and so the title is known, and from `print`.
#include <gtest/gtest.h>

#include <string>

#include "app/report_commands.h"
#include "printer/command_printer_sink.h"
#include "printer/printer.h"
#include "printouts/distribution_print.h"
#include "printouts/journal_print.h"
#include "screen/console.h"
#include "support/report_rig.h"
#include "support/scripted_backend.h"
#include "support/temp_directory.h"
#include "ui/run_state.h"

namespace {

struct TitleCase {
  const char* which;
  void (*dialogue)(ui::RunState&);
  const char* title;
};

const TitleCase kPrintouts[] = {
    {"journal", printouts::printJournal, "Kassajournal MÄRZ"},
    {"distribution", printouts::printDistribution,
     "Verteiler der Betriebsausgaben MÄRZ"},
};

struct PrintJobTitle : support::ReportRig {
  PrintJobTitle() { putMarchAndTwoCentres(); }

  // Notes the title of each run, one line a job, and takes the job.
  std::string noteTitle() const {
    return "printf '%s\\n' \"$KASSABUCH_TITLE\" >> '" + temp.string() +
           "/titles'; cat > /dev/null";
  }
  std::string titles() const { return temp.get("titles"); }

  support::TempDirectory temp{"job-title"};
};

TEST_F(PrintJobTitle, MenuPrintoutsNameTheirJob) {
  for (const TitleCase& c : kPrintouts) {
    SCOPED_TRACE(c.which);
    temp.put("titles", "");
    printer::CommandPrinterSink sink(noteTitle());
    support::ScriptedBackend backend;
    backend.line("").line("3").line("1");
    screen::Console console(backend);
    printer::Printer channel(sink);
    ui::RunState state(console, channel, diskette);
    c.dialogue(state);
    // As the main menu ends the job of the dialogue.
    channel.endJob(c.which);
    EXPECT_EQ(std::string(c.title) + "\n", titles());
  }
}

TEST_F(PrintJobTitle, PrintCommandNamesItsJob) {
  for (const TitleCase& c : kPrintouts) {
    SCOPED_TRACE(c.which);
    temp.put("titles", "");
    printer::CommandPrinterSink sink(noteTitle());
    printer = &sink;
    ASSERT_EQ(0, run(app::printMonth, {c.which, "--month", "3"})) << err.str();
    EXPECT_EQ(std::string(c.title) + "\n", titles());
  }
}

}  // namespace
