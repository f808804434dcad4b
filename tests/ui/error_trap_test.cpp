/*
 * Checks how a device error code and the current dialogue context become a decision, and what that
 * decision does to screen, files and state. decideTrap is tested on its return value alone.
 * trapGoesOn is the question asked at the failing step, while handleTrap is the main loop's
 * answer: it shows the message if there is one, pauses and returns where to continue. Both read
 * the context from state.errorContext, so a test that depends on it sets it before the call.
 */
#include "ui/error_trap.h"

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "printer/printer.h"
#include "support/dialogue_rig.h"
#include "support/memory_diskette.h"
#include "support/scripted_backend.h"
#include "ui/message_box.h"

namespace {
using namespace base::literals;
using base::DeviceError;
using screen::Color;
using ui::TrapDecision;
using ui::TrapMessage;
using ui::TrapOutcome;
using enum ui::ErrorContext;

// The handlers are given just the rig's state, so screen, pauses and diskette are reached through
// it. Table tests build a new fixture for each case, which keeps an earlier box or pause out of
// the next one.
struct TrapFixture : support::DialogueRig {};

struct TrapRowCase {
  int code;
  ui::ErrorContext context;
  TrapDecision decision;
};

constexpr TrapDecision kGoOn{TrapOutcome::kGoOn, TrapMessage::kNone};
// The third field asks for the cost centres to be dropped: trapGoesOn then sets centreCount to 0.
// kGoOn leaves the field out, and the count stays.
constexpr TrapDecision kGoOnWithoutCentres{TrapOutcome::kGoOn,
                                           TrapMessage::kNone, true};
constexpr TrapDecision kNoDistribution{TrapOutcome::kMainMenu,
                                       TrapMessage::kNoDistribution};
constexpr TrapDecision kUnexpected{TrapOutcome::kMainMenu,
                                   TrapMessage::kUnexpected};
constexpr TrapDecision kPrinter{TrapOutcome::kEndOfWork,
                                TrapMessage::kPrinterNotReady};
constexpr TrapDecision kDrive{TrapOutcome::kMainMenu,
                              TrapMessage::kDriveNotReady};
constexpr TrapDecision kWriteProtect{TrapOutcome::kMainMenu,
                                     TrapMessage::kWriteProtected};
// Kept by hand: a context missing here is not covered by the device test that loops over this
// list.
constexpr ui::ErrorContext kEveryContext[] = {
    kMonthDeletion,        kEntryCount,   kEntryShortNames, kSetupHeadings,
    kContinuationHeadings, kDistribution, kSetupShortNames, kJournalPrint};

// A bare number cannot stand for a context at the trap.
template <typename Context>
concept TrapTakes = requires(Context context) {
  ui::decideTrap(53, context);
};
// The first half proves that the concept can be met at all; without it, a misspelt call inside the
// concept would let the second half pass for the wrong reason.
static_assert(TrapTakes<ui::ErrorContext> && !TrapTakes<int>);

TEST(DecideTrap, CodeAndContextGiveTheOutcome) {
  // Code 53 depends most on the context: it continues at the entry steps, leads to the menu with a
  // message for the distribution and is unexpected while the journal prints. Code 64 is the
  // reverse, quiet for the journal but unexpected for month deletion and entry count.
  const TrapRowCase rows[] = {
      {53, kMonthDeletion, kNoDistribution},
      // A missing file before any dialogue set a context, as deleting.
      {53, ui::kStartContext, kNoDistribution},
      {53, kEntryCount, kGoOnWithoutCentres},
      {53, kEntryShortNames, kGoOnWithoutCentres},
      {53, kSetupHeadings, kGoOnWithoutCentres},
      {53, kContinuationHeadings, kGoOn},
      {53, kDistribution, kNoDistribution},
      {53, kSetupShortNames, kGoOn},
      {53, kJournalPrint, kUnexpected},
      {64, kJournalPrint, {TrapOutcome::kMainMenu, TrapMessage::kNone}},
      {64, kMonthDeletion, kUnexpected},
      {64, kEntryCount, kUnexpected},
      {57, kMonthDeletion, kUnexpected},
      {62, kEntryCount, kUnexpected},
      {61, kSetupHeadings, {TrapOutcome::kMainMenu, TrapMessage::kDiskFull}},
      {102, kEntryCount, {TrapOutcome::kMainMenu, TrapMessage::kDamagedFile}},
      {103, kJournalPrint, {TrapOutcome::kMainMenu, TrapMessage::kDriveInUse}},
      {0, kMonthDeletion, kUnexpected},
      {100,
       kEntryShortNames,
       {TrapOutcome::kMainMenu, TrapMessage::kDamagedMonthFile}},
      {101,
       kEntryCount,
       {TrapOutcome::kMainMenu, TrapMessage::kDamagedCountFile}},
  };
  for (const TrapRowCase& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << row.code << " in " << static_cast<int>(row.context));
    EXPECT_EQ(row.decision, ui::decideTrap(row.code, row.context));
  }
}

// Codes 27, 71 and 70 must each give one decision whatever step was under way, so a context rule
// placed ahead of them in decideTrap would fail here.
TEST(DecideTrap, DevicesFailTheSameInEveryContext) {
  for (ui::ErrorContext context : kEveryContext) {
    SCOPED_TRACE(static_cast<int>(context));
    EXPECT_EQ(kPrinter, ui::decideTrap(27, context));
    EXPECT_EQ(kDrive, ui::decideTrap(71, context));
    EXPECT_EQ(kWriteProtect, ui::decideTrap(70, context));
  }
}

// The column is the 1-based screen column of the first letter, and the pause is the value the
// backend is expected to record.
struct MessageCase {
  int code;
  ui::ErrorContext context;
  int column;
  const char* text;
  int pause;
  TrapOutcome outcome;
};

class TrapMessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(TrapMessageTest, ShownInTheBoxForItsPause) {
  const MessageCase& c = GetParam();
  TrapFixture f;
  f.state.errorContext = c.context;
  EXPECT_EQ(c.outcome, ui::handleTrap(f.state, DeviceError(c.code, "")));

  const screen::VirtualScreen& screen = f.console.screen();
  std::string text(c.text);
  // Columns count from 1 and substr from 0, hence the minus one. These texts are plain ASCII, so
  // size() is also their width on screen.
  EXPECT_EQ(text, screen.rowText(15).substr(c.column - 1, text.size()));
  // The row must be blank from the box's left edge at column 16 up to the text: for column 23 that
  // is 7 blanks, columns 16 to 22.
  EXPECT_EQ(std::string(c.column - 16, ' '),
            screen.rowText(15).substr(15, c.column - 16));
  EXPECT_EQ((Color{14, 4}), screen.cell(15, c.column).color);
  EXPECT_EQ((Color{14, 4}), screen.cell(15, c.column + text.size() - 1).color);
  // The box covers rows 13 to 16 and columns 16 to 61. The neighbouring cells checked here and
  // below must not have its colour, which catches a box drawn one cell too large.
  for (int row = 13; row <= 16; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ((Color{14, 1}), screen.cell(row, 16).color);
    EXPECT_EQ((Color{14, 1}), screen.cell(row, 61).color);
    EXPECT_NE((Color{14, 1}), screen.cell(row, 62).color);
    EXPECT_NE((Color{14, 1}), screen.cell(row, 15).color);
  }
  EXPECT_NE((Color{14, 1}), screen.cell(12, 16).color);
  EXPECT_NE((Color{14, 1}), screen.cell(17, 16).color);
  // Comparing with a one-element list also rules out a second pause.
  EXPECT_EQ(std::vector<int>{c.pause}, f.backend.pauses);
  EXPECT_EQ((Color{14, 0}), f.console.color());
}

INSTANTIATE_TEST_SUITE_P(
    Messages, TrapMessageTest,
    testing::Values(
        MessageCase{71, kSetupHeadings, 23,
                    "DISKETTE NICHT RICHTIG IM LAUFWERK", 7000,
                    TrapOutcome::kMainMenu},
        MessageCase{27, kJournalPrint, 24, "DRUCKER NICHT EINGESCHALTET ???",
                    8000, TrapOutcome::kEndOfWork},
        MessageCase{70, kMonthDeletion, 21,
                    "DATENDISKETTE HAT EINEN SCHREISCHUTZ", 8000,
                    TrapOutcome::kMainMenu},
        MessageCase{53, kMonthDeletion, 24, "NOCH KEIN VERTEILER ANGELEGT",
                    8000, TrapOutcome::kMainMenu},
        MessageCase{53, kDistribution, 24, "NOCH KEIN VERTEILER ANGELEGT", 8000,
                    TrapOutcome::kMainMenu},
        MessageCase{57, kMonthDeletion, 26, "UNERWARTETER FEHLER NR. 57", 8000,
                    TrapOutcome::kMainMenu},
        // A full drive was "UNERWARTETER FEHLER NR. 61".
        MessageCase{61, kEntryCount, 28, "DATENDISKETTE IST VOLL", 8000,
                    TrapOutcome::kMainMenu}));

// Files the program did not write, and a drive another program holds, are
// told in the box's message row; the longer text starts at its left edge.
TEST(HandleTrap, DamagedFilesAndAHeldDriveAreToldByName) {
  struct Case {
    DeviceError error;
    const char* text;
    int column;
  };
  // The third argument of DeviceError is the file name in code page 437. For the two damaged files
  // the expected column centres the text in the 46 columns of the box: 25 characters leave 21,
  // half of that rounded down is 10, and 16 + 10 is 26.
  const Case cases[] = {
      {DeviceError(102, "link", std::string("MÄRZ"_cp)),
       "DATEI MÄRZ IST BESCHÄDIGT", 26},
      {DeviceError(102, "fifo", std::string("AUFZÄHL"_cp)),
       "DATEI AUFZÄHL IST BESCHÄDIGT", 25},
      {DeviceError(103, "held"),
       "DISKETTE WIRD VON EINEM ANDEREN PROGRAMM BENUTZT", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TrapFixture f;
    // Differs from both file names, so a message built from the current month instead of the error
    // would fail.
    f.state.monthName = "MAI";
    f.state.errorContext = kEntryCount;
    EXPECT_EQ(TrapOutcome::kMainMenu, ui::handleTrap(f.state, c.error));
    // rowText holds one byte per column, while Ä takes two bytes in UTF-8. Converting first keeps
    // size() equal to the width on screen.
    std::string text = base::utf8ToCp437(c.text).value();
    EXPECT_EQ(text,
              f.console.screen().rowText(15).substr(c.column - 1, text.size()));
    EXPECT_EQ((Color{14, 4}), f.console.screen().cell(15, c.column).color);
    EXPECT_EQ(std::vector<int>{8000}, f.backend.pauses);
  }
}

TEST(HandleTrap, BadNameWhilePrintingTheJournalReturnsSilently) {
  TrapFixture f;
  f.state.errorContext = kJournalPrint;
  EXPECT_EQ(TrapOutcome::kMainMenu,
            ui::handleTrap(f.state, DeviceError(64, "")));
  // Code 64 leads to the menu without a message here, so neither a pause nor a box may appear.
  EXPECT_TRUE(f.backend.pauses.empty());
  EXPECT_EQ(std::string(80, ' '), f.console.screen().rowText(13));
  EXPECT_NE((Color{14, 1}), f.console.screen().cell(13, 16).color);
}

// A planned continuation reaching the main loop was not at its step: it is
// an unexpected failure there, and the cost centres are left alone.
TEST(HandleTrap, GoOnAwayFromItsStepCountsAsUnexpected) {
  TrapFixture f;
  f.state.errorContext = kEntryCount;
  // For this code and context the decision is to go on without centres. handleTrap must not carry
  // that out, so the 5 has to survive.
  f.state.centres.centreCount = 5;
  EXPECT_EQ(TrapOutcome::kMainMenu,
            ui::handleTrap(f.state, DeviceError(53, "")));
  EXPECT_EQ(5, f.state.centres.centreCount);
  EXPECT_EQ("UNERWARTETER FEHLER NR. 53",
            f.console.screen().rowText(15).substr(25, 26));
}

TEST(TrapGoesOn, OnlyWhereTheTableSaysGoOn) {
  struct Case {
    int code;
    ui::ErrorContext context;
    bool goesOn;
    int centresAfter;
  };
  // The last value is 0 where the decision drops the centres. Elsewhere the 5 set before the call
  // must remain, even when the answer is to go on, as for the continuation headings.
  const Case cases[] = {
      {53, kEntryCount, true, 0},      {53, kEntryShortNames, true, 0},
      {53, kSetupHeadings, true, 0},   {53, kContinuationHeadings, true, 5},
      {53, kSetupShortNames, true, 5}, {53, kMonthDeletion, false, 5},
      {53, kDistribution, false, 5},   {53, kJournalPrint, false, 5},
      {71, kEntryCount, false, 5},     {70, kSetupShortNames, false, 5},
      {27, kSetupHeadings, false, 5},  {64, kJournalPrint, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.code << " in " << static_cast<int>(c.context));
    TrapFixture f;
    f.state.errorContext = c.context;
    f.state.centres.centreCount = 5;
    EXPECT_EQ(c.goesOn, ui::trapGoesOn(f.state, DeviceError(c.code, "")));
    EXPECT_EQ(c.centresAfter, f.state.centres.centreCount);
    // Deciding shows nothing; the message, if any, is the main loop's.
    EXPECT_TRUE(f.backend.pauses.empty());
  }
}

// Both entry points must close the files themselves, whichever of them receives the error.
TEST(TrapClosesFiles, ABrokenOffSaveLeavesTheOldFile) {
  for (bool planned : {true, false}) {
    SCOPED_TRACE(planned);
    TrapFixture f;
    f.diskette.setFile("KURZ", "old\r\n");
    f.diskette.openSequential(1, 'O', "A:KURZ");
    // An output file is half written and a record file is open when the error arrives. The written
    // line must be discarded with its channel, so that KURZ keeps its old content.
    f.diskette.writeTextLine(1, "half");
    f.diskette.openRecordFile(2, "A:MAI", diskette::RecordAccess::kReadWrite);
    DeviceError error(70, "");
    if (planned) {
      ui::trapGoesOn(f.state, error);
    } else {
      ui::handleTrap(f.state, error);
    }
    EXPECT_EQ(0, f.diskette.openFileCount());
    EXPECT_EQ("old\r\n", f.diskette.file("KURZ"));
  }
}

TEST(NoEntriesNotice, NamesTheMonthBlinkingAndWaits) {
  TrapFixture f;
  f.state.monthName = std::string("MÄRZ"_cp);
  ui::showNoEntriesNotice(f.state);
  const screen::VirtualScreen& screen = f.console.screen();
  // Ä is two bytes in rowUtf8, so these 18 characters need a length of 19.
  EXPECT_EQ("IM MONAT MÄRZ SIND", screen.rowUtf8(14).substr(26, 19));
  EXPECT_EQ("NOCH KEINE BEWEGUNGEN ERFASST", screen.rowText(15).substr(22, 29));
  EXPECT_EQ((Color{14, 4}), screen.cell(14, 27).color);
  EXPECT_EQ((Color{14, 4}), screen.cell(14, 35).color);
  // The month name has its own colour: "IM MONAT " ends at column 35, MÄRZ takes 36 to 39, and the
  // blank at 40 is back in the text colour.
  for (int column = 36; column <= 39; ++column) {
    EXPECT_EQ((Color{30, 1}), screen.cell(14, column).color);
  }
  EXPECT_EQ((Color{14, 4}), screen.cell(14, 40).color);
  EXPECT_EQ((Color{14, 4}), screen.cell(15, 23).color);
  EXPECT_EQ((Color{14, 1}), screen.cell(16, 16).color);
  // Cursor and colour are part of the result, because later output may start from them.
  EXPECT_EQ(20, f.console.cursorRow());
  EXPECT_EQ(40, f.console.cursorColumn());
  EXPECT_EQ(std::vector<int>{8000}, f.backend.pauses);
  EXPECT_EQ((Color{14, 0}), f.console.color());
}

}  // namespace
