/*
 * Runs the main menu against scripted keys, a simulated screen, an in-memory diskette and printer
 * sinks that can fail on demand. Tests queue the keys first, call the menu, then check its exit
 * code, the screen, the pauses and what reached the sink. Screens that are gone by the time the
 * call returns are captured in the backend's pause hook. One group of tests covers drawing, key
 * reading and the end of work. The other swaps in fake dialogues to follow the dispatch; what they
 * ran is recorded in a global that has to be cleared between runs.
 */
#include "menu/main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/device_error.h"
#include "menu/end_of_work.h"
#include "printer/printer.h"
#include "support/memory_diskette.h"
#include "support/scripted_backend.h"

namespace {
using namespace base::literals;
using screen::Color;

// A printer that is not ready for its first `failures` writes.
class FlakyPrinterSink : public printer::PrinterSink {
 public:
  explicit FlakyPrinterSink(int failures) : failures_(failures) {}
  void write(std::string_view bytes) override {
    // Zero means ready. A positive count drops by one per refused write, so 2 refuses two writes
    // and takes the third; a negative count is never changed and refuses them all.
    if (failures_ != 0) {
      if (failures_ > 0) --failures_;
      throw base::DeviceError(base::ErrorCode::kPrinterNotReady, "off");
    }
    // Reached only by accepted writes, so a refused write leaves no trace here and a retry shows
    // up exactly once.
    bytes_.append(bytes);
  }
  void endJob(std::string_view) override {}
  // Any negative value would do: it is not zero, so the write throws, and not above zero, so it is
  // not counted down.
  static constexpr int kNeverReady = -1;
  std::string bytes_;

 private:
  int failures_;
};

// The members are built in the order they are declared: the console needs the backend, the printer
// needs the sink, and the run state needs all three devices. Keep that order when adding members.
// Derived fixtures choose another printer by passing a different failure count.
struct MenuFixture : testing::Test {
  explicit MenuFixture(int printerFailures = 0) : sink(printerFailures) {}

  support::ScriptedBackend backend;
  screen::Console console{backend};
  FlakyPrinterSink sink;
  printer::Printer printer{sink};
  support::MemoryDiskette diskette;
  ui::RunState state{console, printer, diskette};
  /// Screen row 15 and the whole screen at each pause.
  std::vector<std::string> messageRows;
  std::vector<std::string> screens;

  void SetUp() override {
    // The length of the pause is ignored here; the tests read it from backend.pauses, whose
    // indexes match those of messageRows and screens.
    backend.onPause = [this](int) {
      messageRows.push_back(console.screen().rowUtf8(15));
      screens.push_back(console.screen().dump());
    };
  }
  std::string row(int r) const { return console.screen().rowUtf8(r); }
};

TEST_F(MenuFixture, MenuShowsDateAndTheFramedChoices) {
  backend.time = {2026, 3, 31, 9, 0, 0};
  menu::drawMainMenu(console);
  // The month comes first. substr counts from 0 and cell from 1, so offset 69 is column 70, the
  // cell whose colour is checked next.
  EXPECT_EQ("03-31-2026", row(1).substr(69, 10));
  EXPECT_EQ((Color{14, 1}), console.screen().cell(1, 70).color);
  const char* expected[] = {
      "▌╔═══════════════════════════════════════════════════╗▐",
      "▌║                                                   ║▐",
      "▌║                 K A S S A B U C H                 ║▐",
      "▌║                                                   ║▐",
      "▌║          H a u p t m e n ü   Ver.2.0 /QUADEX      ║▐",
      "▌║                                                   ║▐",
      "▌║      1.....Anlage der Ausgabestellen              ║▐",
      "▌║      2.....Journaleingabe                         ║▐",
      "▌║      3.....Ausgabe des Journals                   ║▐",
      "▌║      4.....Ausdruck des Journals                  ║▐",
      "▌║      5.....Ausdruck des Verteilers                ║▐",
      "▌║      6.....Löschen                                ║▐",
      "▌║      0.....ENDE                                   ║▐",
      "▌║                                                   ║▐",
      "▌╚═══════════════════════════════════════════════════╝▐",
  };
  // The 15 lines of the frame fill screen rows 5 to 19.
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(i + 5);
    std::string line = console.screen().rowText(i + 5);
    EXPECT_EQ(std::string(11, ' '), line.substr(0, 11));
    // rowText gives CP437 with one byte per cell, so offsets are columns less one. The UTF-8
    // expectation has to be converted first, as its frame characters take several bytes each. The
    // 55 cells from offset 11 are columns 12 to 66, whose two edges are checked for colour below.
    EXPECT_EQ(base::utf8ToCp437(expected[i]), line.substr(11, 55));
    EXPECT_EQ((Color{14, 4}), console.screen().cell(i + 5, 12).color);
    EXPECT_EQ((Color{14, 4}), console.screen().cell(i + 5, 66).color);
  }
  EXPECT_EQ(0, console.screen().border);
  // The box is drawn in 14 on 4; the console must be back at 14 on black for whatever is written
  // next.
  EXPECT_EQ((Color{14, 0}), console.color());
}

TEST_F(MenuFixture, OnlyDigitsZeroToSixAreTakenWithoutEnter) {
  // '/' and '7' are the direct neighbours of '0' and '6' in the character set, so an off-by-one in
  // the range check would show. The script also holds a poll without a key, Enter, letters and two
  // special keys.
  backend.type("7").noKey().type("9a\r/").special(72).special(59).type("3");
  EXPECT_EQ(3, menu::readMenuChoice(console));
  // The rejected keys were read and dropped, not left waiting, and the checks below show that this
  // happens without a bell or a pause.
  EXPECT_EQ(0u, backend.keysLeft());
  EXPECT_EQ(0, backend.bells);
  EXPECT_TRUE(backend.pauses.empty());
  EXPECT_EQ("Zahl eingeben :      3    BITTE WARTEN", row(21).substr(11, 38));
  EXPECT_EQ(std::string(80, ' '), row(22));
}

TEST_F(MenuFixture, EachDigitIsItsChoice) {
  for (int digit = 0; digit <= 6; ++digit) {
    SCOPED_TRACE(digit);
    // One console serves all seven rounds, so a choice must also be readable while the echo of the
    // previous one is still on the screen.
    backend.type(std::string(1, static_cast<char>('0' + digit)));
    EXPECT_EQ(digit, menu::readMenuChoice(console));
  }
}

TEST_F(MenuFixture, ChoiceZeroEndsWithClosingScreenAndPrinterLine) {
  // A width other than 80 and a file left open are set up so that the end of work has something to
  // reset and to close.
  printer.setPrinterWidth(135);
  diskette.setFile("KURZ", "x\r\n");
  diskette.openSequential(2, 'I', "A:KURZ");
  backend.type("0");
  EXPECT_EQ(menu::kExitNormal, menu::runMainMenu(state));
  EXPECT_EQ("\x0E\r\n", sink.bytes_);
  EXPECT_EQ(80, printer.width());
  EXPECT_EQ(0, diskette.openFileCount());
  // Fatal on failure, because screens[0] is read next and exists only if there was a pause.
  ASSERT_EQ(std::vector<int>{7000}, backend.pauses);
  const std::string closing = screens[0];
  // The dump has 25 lines, one per screen row, without trailing blanks. The box therefore stands
  // in rows 3 to 5.
  EXPECT_EQ(
      "\n\n"
      "                       ╔═══════════════════════════════╗\n"
      "                       ║  E N D E  D E R  A R B E I T  ║\n"
      "                       ╚═══════════════════════════════╝\n"
      "\n\n\n\n"
      "                       Beide    DISKETTEN   herausnehmen\n"
      "                       ═════════════════════════════════\n"
      "\n\n\n"
      "                          R E C H N E R    ABSCHALTEN\n"
      "                          ───────────────────────────\n"
      "\n"
      "                          D R U C K E R    ABSCHALTEN\n"
      "                          ───────────────────────────\n"
      "\n\n\n\n\n\n",
      closing);
  // Row 4 held the text of the box during the pause; after the return it is blank, which is why
  // the closing screen has to be captured in the hook.
  EXPECT_EQ(std::string(80, ' '), row(4));
}

TEST_F(MenuFixture, FailedLastSaveAtEndOfWorkResumesAtTheMenu) {
  diskette.openSequential(2, 'O', "A:KURZ");
  // Set after the file was opened for output, so it is not the opening that fails but the saving
  // at the end of work.
  diskette.writeProtected = true;
  // The first 0 runs into the failure and its message, the second is read by the menu that follows
  // and ends normally. This gives the pauses 8000 and 7000.
  backend.type("0").type("0");
  EXPECT_EQ(menu::kExitNormal, menu::runMainMenu(state));
  EXPECT_EQ((std::vector<int>{8000, 7000}), backend.pauses);
  EXPECT_NE(std::string::npos,
            messageRows[0].find("DATENDISKETTE HAT EINEN SCHREISCHUTZ"));
  // Choice 0 was taken twice but the line arrived once, so the failed attempt ended before it
  // reached the printer.
  EXPECT_EQ("\x0E\r\n", sink.bytes_);
}

// Two writes are refused, not one, which makes the test pass through both the message and the
// closing screen before the printer accepts.
struct PrinterOffOnce : MenuFixture {
  PrinterOffOnce() : MenuFixture(2) {}
};

TEST_F(PrinterOffOnce, PrinterMessageAndClosingScreenAlternateUntilItPrints) {
  // The two empty polls stand for nobody touching the keyboard while the printer is off; a key
  // there would end the waiting, as the PrinterNeverOn test shows.
  backend.type("0").noKey().noKey();
  EXPECT_EQ(menu::kExitNormal, menu::runMainMenu(state));
  EXPECT_EQ((std::vector<int>{8000, 8000, 7000}), backend.pauses);
  EXPECT_NE(std::string::npos,
            messageRows[0].find("DRUCKER NICHT EINGESCHALTET ???"));
  EXPECT_NE(std::string::npos, screens[1].find("E N D E  D E R"));
  EXPECT_EQ(std::string::npos,
            messageRows[2].find("DRUCKER NICHT EINGESCHALTET"));
  // Neither refused attempt left a partial line behind.
  EXPECT_EQ("\x0E\r\n", sink.bytes_);
}

struct PrinterNeverOn : MenuFixture {
  PrinterNeverOn() : MenuFixture(FlakyPrinterSink::kNeverReady) {}
};

TEST_F(PrinterNeverOn, KeyPressedMeanwhileEndsWithoutThePrinterLine) {
  // Two polls find nothing and the third finds the blank, hence three pauses of 8000 and no final
  // 7000.
  backend.type("0").noKey().noKey().type(" ");
  EXPECT_EQ(menu::kExitPrinterNeverReady, menu::runMainMenu(state));
  EXPECT_EQ((std::vector<int>{8000, 8000, 8000}), backend.pauses);
  EXPECT_EQ("", sink.bytes_);
  // The printer message must be wiped from its row before the program ends.
  EXPECT_EQ(std::string(80, ' '), row(15));
}

// The dispatch: fake dialogues stand in for the six real ones, each
// printing one byte, so that what ran and how its print job ended shows.
std::vector<int> dialoguesRun;

// A template, so that each choice gets its own plain function to put in the table, with the number
// built in.
template <int kChoice>
void fakeDialogue(ui::RunState& state) {
  dialoguesRun.push_back(kChoice);
  state.printer.printText("x");
}

// Fails with a byte already printed, so a print job is still open when the error leaves the
// dialogue. The -1 tells it apart from the numbered fakes.
void driveNotReadyDialogue(ui::RunState& state) {
  dialoguesRun.push_back(-1);
  state.printer.printText("x");
  throw base::DeviceError(base::ErrorCode::kDriveNotReady, "gone");
}

// Indexed by the digit typed. Entry 0 has no function, only the label under which the end of work
// closes its print job.
constexpr menu::MenuDialogues kFakeDialogues = {{
    {nullptr, "end"},
    {fakeDialogue<1>, "one"},
    {fakeDialogue<2>, "two"},
    {fakeDialogue<3>, "three"},
    {fakeDialogue<4>, "four"},
    {fakeDialogue<5>, "five"},
    {fakeDialogue<6>, "six"},
}};

// Takes bytes and labels; the first `failingJobs` ends report a printer
// that is not ready, as a print command that exits non-zero does.
class LabelSink : public printer::PrinterSink {
 public:
  void write(std::string_view bytes) override { pending += bytes; }
  void endJob(std::string_view label) override {
    // A job without bytes records no label, so each label in the list proves that something was
    // printed under it.
    if (pending.empty()) return;
    // The bytes are dropped and the label is recorded before the throw, so a failed job is still
    // listed and its bytes do not slip into the next one.
    pending.clear();
    labels.emplace_back(label);
    if (failingJobs > 0) {
      --failingJobs;
      throw base::DeviceError(base::ErrorCode::kPrinterNotReady, "exit 1");
    }
  }
  std::string pending;
  std::vector<std::string> labels;
  int failingJobs = 0;
};

struct DispatchFixture : testing::Test {
  support::ScriptedBackend backend;
  screen::Console console{backend};
  LabelSink sink;
  printer::Printer printer{sink};
  support::MemoryDiskette diskette;
  ui::RunState state{console, printer, diskette};
  std::vector<std::string> messageRows;

  void SetUp() override {
    // The record is a global and outlives each fixture, so it would otherwise still hold the runs
    // of the previous test.
    dialoguesRun.clear();
    backend.onPause = [this](int) {
      messageRows.push_back(console.screen().rowUtf8(15));
    };
  }
};

TEST_F(DispatchFixture, EachChoiceRunsItsDialogueAndEndsItsJobWithItsLabel) {
  for (int choice = 1; choice <= 6; ++choice) {
    SCOPED_TRACE(choice);
    dialoguesRun.clear();
    sink.labels.clear();
    // The 0 is needed to leave the menu loop after the dialogue. For choice 3 the run gives {3}
    // and the labels "three" and "end".
    backend.type(std::string(1, static_cast<char>('0' + choice))).type("0");
    EXPECT_EQ(menu::kExitNormal, menu::runMainMenu(state, kFakeDialogues));
    EXPECT_EQ(std::vector<int>{choice}, dialoguesRun);
    EXPECT_EQ((std::vector<std::string>{
                  std::string(kFakeDialogues[choice].jobLabel), "end"}),
              sink.labels);
  }
}

TEST_F(DispatchFixture, FailureInsideADialogueReachesTheTrapThenTheMenu) {
  // A copy, as the shared table is constant and only entry 3 is to fail.
  menu::MenuDialogues dialogues = kFakeDialogues;
  dialogues[3] = {driveNotReadyDialogue, "three"};
  // The 1 after the failing 3 shows that the menu is back and still dispatches.
  backend.type("3").type("1").type("0");
  EXPECT_EQ(menu::kExitNormal, menu::runMainMenu(state, dialogues));
  EXPECT_EQ((std::vector<int>{-1, 1}), dialoguesRun);
  ASSERT_FALSE(messageRows.empty());
  EXPECT_NE(std::string::npos,
            messageRows[0].find("DISKETTE NICHT RICHTIG IM LAUFWERK"));
  // The byte printed before the failure still ends as the dialogue's job.
  EXPECT_EQ((std::vector<std::string>{"three", "one", "end"}), sink.labels);
}

TEST_F(DispatchFixture, FailureInEndingTheJobReachesTheTrapThenTheEndOfWork) {
  // Only the first job fails, so the job of the end of work that follows can go through.
  sink.failingJobs = 1;
  backend.type("4");
  EXPECT_EQ(menu::kExitNormal, menu::runMainMenu(state, kFakeDialogues));
  EXPECT_EQ(std::vector<int>{4}, dialoguesRun);
  ASSERT_FALSE(messageRows.empty());
  EXPECT_NE(std::string::npos,
            messageRows[0].find("DRUCKER NICHT EINGESCHALTET ???"));
  // No second key was typed: the end of work followed on its own.
  EXPECT_EQ((std::vector<std::string>{"four", "end"}), sink.labels);
}

TEST(MenuDialogues, TheSixDialoguesAndTheLabelsTheirJobsEndWith) {
  // The labels name the PDF files of the printouts; they must not change.
  const char* const kLabels[] = {"end",     "setup",        "entry", "screen",
                                 "journal", "distribution", "delete"};
  const menu::MenuDialogues& dialogues = menu::menuDialogues();
  for (int choice = 0; choice <= 6; ++choice) {
    SCOPED_TRACE(choice);
    EXPECT_EQ(kLabels[choice], dialogues[choice].jobLabel);
    // Choice 0 is the only one without a function, since the menu itself handles the end of work.
    EXPECT_EQ(choice != 0, dialogues[choice].run != nullptr);
  }
}

}  // namespace
