/*
 * Runs the cost centre setup and the short name entry from the first question to the last, against
 * a diskette in memory and a scripted keyboard, and checks the screen, the files and the change
 * log. Answers have to be queued before a dialogue starts; when they run out, ScriptRanDry ends it
 * and the screen stays as it stood at the open question. AUFZÄHL holds the count, AUFTEIL three
 * heading lines for each cost centre and KURZ one short name for each. The headings and the count
 * are saved as a pair by way of KOSTEN.NEU, and the short names are asked and saved after that.
 */
#include "setup/cost_centre_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/device_error.h"
#include "base/local_time.h"
#include "books/change_log.h"
#include "books/cost_centre_table.h"
#include "setup/short_name_entry.h"
#include "support/dialogue_rig.h"
#include "support/logged_entries.h"
#include "support/memory_diskette.h"
#include "support/scripted_backend.h"
#include "ui/error_trap.h"

namespace {

// The saves stamp their log entries with this time.
constexpr base::LocalTime kNow{2026, 3, 28, 17, 5, 9};
using namespace base::literals;

// Fourteen dots, the full width of a heading line, stand in each line of a slot that has no cost
// centre yet.
constexpr const char *kDots = "..............";

std::string headingOf(int centre, int line) {
  return line == 1
             ? "Stelle " + std::to_string(centre)
             : "Zeile " + std::to_string(line) + "-" + std::to_string(centre);
}

// The last line gets its line end too. An empty text in the list becomes a bare CR LF, while an
// empty list gives an empty file.
std::string crlfLines(const std::vector<std::string> &lines) {
  std::string bytes;
  for (const std::string &line : lines) bytes += line + "\r\n";
  return bytes;
}

// The lines run centre by centre, as in the heading file: line k of centre n stands at index 3 *
// (n - 1) + k - 1.
std::vector<std::string> headingLines(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) {
    for (int k = 1; k <= 3; ++k) lines.push_back(headingOf(n, k));
  }
  return lines;
}

// A plain struct and not a GoogleTest fixture, so one test can build several and start each case
// with a fresh diskette, screen and script.
struct SetupFixture : support::DialogueRig {
  /// The three files as a save of `count` cost centres leaves them.
  void setFiles(int count) {
    // The count has a blank on either side, as in " 3 " with CR LF. The tests that compare saved
    // bytes rely on this form.
    diskette.setFile("AUFZÄHL", " " + std::to_string(count) + " \r\n");
    diskette.setFile("AUFTEIL", crlfLines(headingLines(count)));
    std::vector<std::string> names;
    for (int n = 1; n <= count; ++n) names.push_back("K" + std::to_string(n));
    diskette.setFile("KURZ", crlfLines(names));
  }
  // Each answer is typed with Enter behind it, so an empty string is Enter alone.
  void lines(const std::vector<std::string> &answers) {
    for (const std::string &a : answers) backend.line(a);
  }
  /// Runs the setup until the script runs dry; false if it ended first.
  bool runUntilDry() {
    try {
      setup::setUpCostCentres(state);
    } catch (const support::ScriptRanDry &) {
      // Running dry is the way to stop at a question and look at the screen. Other exceptions, a
      // DeviceError among them, pass through to the test.
      return true;
    }
    return false;
  }
  // Row and column count from 1 as on the screen, while the row text is indexed from 0.
  std::string at(int row, int column, std::size_t length) const {
    return console.screen().rowText(row).substr(column - 1, length);
  }
  // Gives nullopt for a file that does not exist, which differs from the empty text of a file
  // without lines.
  std::optional<std::string> file(const char *name) const {
    return diskette.file(name);
  }
};

// Fills up with blanks to the width of a heading line, so a comparison also proves that no dots
// are left behind a short text.
std::string field14(const std::string &text) {
  std::string out = text;
  out.resize(14, ' ');
  return out;
}

// Where a slot's number stands and where the first of its three heading lines begins; the other
// two follow in the same column on the next rows.
struct Slot {
  int labelRow, labelColumn, row, column;
};
// Two rows of four slots, 20 columns apart. The headings begin two rows below the number and seven
// columns to its left.
constexpr Slot kSlots[8] = {
    {10, 10, 12, 3}, {10, 30, 12, 23}, {10, 50, 12, 43}, {10, 70, 12, 63},
    {16, 10, 18, 3}, {16, 30, 18, 23}, {16, 50, 18, 43}, {16, 70, 18, 63},
};

// The cursor position tells what the setup is waiting for: the first line of a free slot, or the
// question on row 22 at column 26 when the page is full.
struct PageCase {
  const char *what;
  int loaded;
  std::vector<std::string> answers;  // typed before the page is looked at
  int page;
  int lastShown;  // existing cost centres shown on the page
  int cursorRow, cursorColumn;
};

// Three numbered answers for each cost centre: the first gets T0 to T2, the second T3 to T5.
std::vector<std::string> typedCentres(int count) {
  std::vector<std::string> answers;
  for (int n = 0; n < count * 3; ++n)
    answers.push_back("T" + std::to_string(n));
  return answers;
}

// Takes the list by value, so the caller's answers stay unchanged while the copy grows.
std::vector<std::string> with(std::vector<std::string> answers,
                              const std::string &last) {
  answers.push_back(last);
  return answers;
}

// A page has eight slots, and existing cost centres fill them before new ones are asked. With nine
// loaded, page 2 shows the ninth in slot 1 and waits in slot 2 at row 12, column 23. With eight,
// page 1 has nothing to ask and goes straight to its question.
TEST(CostCentreSetup, PagesComeOutByTheLoadedCount) {
  const PageCase cases[] = {
      {"none", 0, {}, 1, 0, 12, 3},
      {"three", 3, {}, 1, 3, 12, 63},
      {"eight: straight to the question", 8, {}, 1, 8, 22, 26},
      {"eight, page 2", 8, {"J"}, 2, 8, 12, 3},
      {"nine, page 2", 9, {"J"}, 2, 9, 12, 23},
      {"fifteen, page 2", 15, {"J"}, 2, 15, 18, 63},
      {"sixteen, page 2", 16, {"J"}, 2, 16, 22, 26},
      {"none, page 1 filled", 0, with(typedCentres(8), "J"), 2, 8, 12, 3},
      {"three, page 1 filled", 3, with(typedCentres(5), "J"), 2, 8, 12, 3},
  };
  for (const PageCase &c : cases) {
    SCOPED_TRACE(c.what);
    SetupFixture f;
    // With none loaded the files are missing altogether, which must count as no cost centres and
    // not as an error.
    if (c.loaded > 0) f.setFiles(c.loaded);
    f.state.centres.centreCount = 5;  // left over from an earlier dialogue
    f.lines(c.answers);
    ASSERT_TRUE(f.runUntilDry());
    EXPECT_EQ(" Aufteilung der Betriebausgaben ", f.at(3, 22, 32));
    EXPECT_EQ((screen::Color{14, 1}), f.console.screen().cell(3, 22).color);
    EXPECT_EQ("  * : E n d e  ", f.at(5, 30, 15));
    EXPECT_EQ((screen::Color{14, 4}), f.console.screen().cell(5, 30).color);
    for (int slot = 1; slot <= 8; ++slot) {
      SCOPED_TRACE(slot);
      const Slot &s = kSlots[slot - 1];
      // The numbering runs on over the pages: slot 3 of page 2 is cost centre 8 + 3 = 11.
      int n = 8 * (c.page - 1) + slot;
      std::string label = " " + std::to_string(n) + " ";
      EXPECT_EQ(label, f.at(s.labelRow, s.labelColumn, label.size()));
      // In these cases new cost centres are typed on page 1 only; what page 2 shows was loaded.
      bool typedHere = c.page == 1 && n <= c.lastShown && n > c.loaded;
      for (int k = 1; k <= 3; ++k) {
        std::string expected =
            n > c.lastShown ? kDots
            : typedHere
                ? field14("T" + std::to_string((n - c.loaded - 1) * 3 + k - 1))
                : field14(headingOf(n, k));
        EXPECT_EQ(expected, f.at(s.row + k - 1, s.column, 14));
      }
    }
    EXPECT_EQ(c.cursorRow, f.console.cursorRow());
    EXPECT_EQ(c.cursorColumn, f.console.cursorColumn());
  }
}

TEST(CostCentreSetup, SavingWritesTheThreeFilesAndAsksEveryShortName) {
  SetupFixture f;
  f.setFiles(3);
  f.lines({"Werbung", "*", "", "*", "J", "J"});
  f.lines({"", "NEU3", "", "KFZ"});  // short names of cost centres 1 to 4
  // One Enter more than the setup needs. It must still be queued at the end, which proves that no
  // fifth short name is asked.
  f.backend.line("");
  setup::setUpCostCentres(f.state);
  std::vector<std::string> headings = headingLines(3);
  headings.insert(headings.end(), {"Werbung", "*", ""});
  EXPECT_EQ(" 4 \r\n", f.file("AUFZÄHL"));
  EXPECT_EQ(crlfLines(headings), f.file("AUFTEIL"));
  // Enter alone keeps the short name from the file, as for K1 and K3; a typed one replaces it.
  EXPECT_EQ("K1\r\nNEU3\r\nK3\r\nKFZ\r\n", f.file("KURZ"));
  EXPECT_EQ(4, f.state.centres.centreCount);
  EXPECT_EQ(1u, f.backend.keysLeft());
  EXPECT_EQ(0, f.diskette.openFileCount());
}

// The answers depend on how full the last page is: a page with a free slot needs a "*" before its
// question, a full one does not.
struct ResaveCase {
  int loaded;
  std::vector<std::string> answers;  // up to the save question's yes
};

TEST(CostCentreSetup, SavingWithoutChangesWritesTheSameBytes) {
  const ResaveCase cases[] = {
      // Page 1 full; "*" at the first free slot of page 2.
      {9, {"J", "*", "J", "J"}},
      // No free slot on either page.
      {16, {"J", "J", "J"}},
  };
  for (const ResaveCase &c : cases) {
    SCOPED_TRACE(c.loaded);
    SetupFixture f;
    f.setFiles(c.loaded);
    // A copy of the whole diskette, so a stray new file would be noticed as well as a changed one.
    auto before = f.diskette.files;
    f.lines(c.answers);
    // The short names are asked after the save, one Enter for each loaded cost centre.
    f.lines(std::vector<std::string>(c.loaded, ""));  // short names kept
    setup::setUpCostCentres(f.state);
    // The saves are in the log even so.
    EXPECT_EQ(1u, f.diskette.files.erase("PROTOKOL"));
    EXPECT_EQ(before, f.diskette.files);
    EXPECT_EQ(c.loaded, f.state.centres.centreCount);
    EXPECT_EQ(0u, f.backend.keysLeft());
  }
}

// Notes every open and close of a sequential file on the way to the drive
// (the change log reads the files it names as record files).
class OpenCloseLog : public diskette::DataDiskette {
 public:
  // Keeps a reference to the drive it wraps, so that drive has to outlive the log.
  explicit OpenCloseLog(diskette::DataDiskette &drive) : drive_(drive) {}
  std::vector<std::string> log;

  void openSequential(int n, char mode, std::string_view name) override {
    // A close gives just the file number, so the name is noted here under that number for the
    // entry written later.
    names_[n] = std::string(name);
    log.push_back(std::string(1, mode) + " " + names_[n]);
    drive_.openSequential(n, mode, name);
  }
  void closeFile(int n) override {
    // Nothing is logged for a number without a noted name, such as one that is closed without
    // having been opened.
    if (!names_[n].empty()) log.push_back("close " + names_[n]);
    names_[n].clear();
    drive_.closeFile(n);
  }
  void openRecordFile(int n, std::string_view name,
                      diskette::RecordAccess access) override {
    // Forgets an earlier name under this number, so closing the record file does not appear as the
    // close of a sequential one.
    names_[n].clear();
    drive_.openRecordFile(n, name, access);
  }
  std::string readTextLine(int n) override { return drive_.readTextLine(n); }
  std::string readItem(int n) override { return drive_.readItem(n); }
  bool atEnd(int n) override { return drive_.atEnd(n); }
  void writeTextLine(int n, std::string_view text) override {
    drive_.writeTextLine(n, text);
  }
  diskette::Record readRecord(int n, long r) override {
    return drive_.readRecord(n, r);
  }
  void writeRecord(int n, long r, const diskette::Record &record) override {
    drive_.writeRecord(n, r, record);
  }
  long recordCount(int n) override { return drive_.recordCount(n); }
  long byteCount(int n) override { return drive_.byteCount(n); }
  void flushToDisk(int n) override { drive_.flushToDisk(n); }
  // Writes a single entry for all the files, so a test can tell a joint close from closing them
  // one after the other.
  void closeTogether(std::initializer_list<int> numbers) override {
    std::string line = "close together";
    for (int n : numbers) line += " " + names_[n];
    log.push_back(line);
    drive_.closeTogether(numbers);
  }
  void closeAllFiles() override { drive_.closeAllFiles(); }
  void abandonAllFiles() noexcept override { drive_.abandonAllFiles(); }
  void resetDiskette() override { drive_.resetDiskette(); }
  void saveRecords(std::string_view name,
                   const std::vector<diskette::Record> &records) override {
    drive_.saveRecords(name, records);
  }
  void appendToFile(std::string_view name, std::string_view bytes) override {
    drive_.appendToFile(name, bytes);
  }
  void deleteFile(std::string_view name) override { drive_.deleteFile(name); }
  void deleteKeeping(std::string_view name,
                     const std::vector<std::string_view> &along) override {
    drive_.deleteKeeping(name, along);
  }
  std::string prepareKeptFolder() override {
    return drive_.prepareKeptFolder();
  }
  void keepCopy(std::string_view name) override { drive_.keepCopy(name); }

 private:
  diskette::DataDiskette &drive_;
  // Indexed by file number without a check, so the numbers in use must stay between 0 and 3.
  std::string names_[4];
};

TEST(CostCentreSetup, SavesTheHeadingsAndTheCountAsOneHeadingsFirst) {
  SetupFixture f;
  f.setFiles(1);
  OpenCloseLog drive(f.diskette);
  // The rig's own state works on the bare diskette. A second state with the same console and
  // printer sends the file calls through the log.
  ui::RunState state(f.console, f.printer, drive);
  f.lines({"*", "J", "J", ""});
  setup::setUpCostCentres(state);
  const std::string count(books::countFileName());
  // The heading and count files must be open together and closed in one call with the headings
  // named first. Closing them singly would put one in place before the other.
  EXPECT_EQ((std::vector<std::string>{
                "I A:AUFTEIL", "close A:AUFTEIL",  // the table is loaded
                "O A:AUFTEIL", "O " + count,
                "close together A:AUFTEIL " + count,  // saved
                "I A:KURZ", "close A:KURZ", "O A:KURZ", "close A:KURZ"}),
            drive.log);
}

// The count file was put in place before the heading file: a save cut off
// between the two (2 of 79 random kills) left a count of 2 beside one
// heading, and journal entry offered a cost centre without heading or
// short name. Putting the heading file first only turned it round: the
// setup then read a cost centre that entry did not have. Whatever moment
// the save is stopped at, the setup's reading (the headings to their end)
// and entry's (by the count) find the same cost centres: the old ones
// until the save's record is in place, the new ones from then on.
TEST(CostCentreSetup, CutOffAnywhereEveryReaderFindsTheSameCostCentres) {
  const std::string record = "KOSTEN.NEU";
  // Each value names the file whose replacement fails, and the empty one lets the save run
  // through. The names are in code page 437, so the Ä in the count file's name is byte 8E.
  for (const std::string cut : {"", "KOSTEN.NEU", "AUFTEIL", "AUFZ\x8EHL"}) {
    SCOPED_TRACE(cut.empty() ? "whole save" : "cut off before " + cut);
    SetupFixture f;
    f.setFiles(1);
    std::vector<std::string> seen;
    // Runs just before a file takes its place and reads the diskette both ways at that moment: by
    // the stored count, and by the headings to their end.
    f.diskette.onReplace = [&](const std::string &name) {
      books::CostCentreTable byCount;
      byCount.loadCount(f.diskette);
      byCount.loadHeadingsByCount(f.diskette);
      books::CostCentreTable toEnd;
      toEnd.loadHeadingsToEnd(f.diskette);
      EXPECT_EQ(byCount.centreCount, toEnd.centreCount) << "before " << name;
      // Until the record is in place both ways find the one old cost centre. Before every later
      // file they already find two, although AUFTEIL and AUFZÄHL themselves may still be old.
      EXPECT_EQ(name == record ? 1 : 2, toEnd.centreCount) << "before " << name;
      EXPECT_EQ(byCount.centre(1).headingLine, toEnd.centre(1).headingLine);
      seen.push_back(name);
      // Throwing before the file is replaced stops the save there, with this file and the ones
      // after it left undone.
      if (name == cut) {
        throw base::DeviceError(base::ErrorCode::kDeviceIoError, "killed");
      }
    };
    // Three lines for centre 2, "*" at centre 3, yes to the page and to the save, then Enter for
    // two short names. A save that is cut off leaves some of these unread.
    f.lines({"Werbung", "Inserate", "", "*", "J", "J", "", ""});
    try {
      setup::setUpCostCentres(f.state);
      EXPECT_TRUE(cut.empty());
    } catch (const base::DeviceError &) {
      EXPECT_FALSE(cut.empty());
    }
    std::vector<std::string> order{record, "AUFTEIL", "AUFZ\x8EHL", "KURZ"};
    // The name at which the save broke off was still noted, so the expected order ends with it:
    // for AUFTEIL it is KOSTEN.NEU and AUFTEIL.
    if (!cut.empty()) {
      order.erase(std::find(order.begin(), order.end(), cut) + 1, order.end());
    }
    EXPECT_EQ(order, seen);
    // The hook has to go before the next save, or it would throw again at the same file.
    f.diskette.onReplace = nullptr;
    // The record decides: cut off before it, the save never happened; cut off at any later file,
    // it counts as done.
    const bool saved = cut != record;
    books::CostCentreTable reader;
    reader.loadCount(f.diskette);
    EXPECT_EQ(saved ? 2 : 1, reader.centreCount);
    // The next change of the drive puts the saved pair in place.
    books::CostCentreTable{}.saveShortNames(f.diskette, kNow);
    // The record must not stay behind once its pair is in place. Where the save was cut off before
    // the record, there was none to begin with.
    EXPECT_EQ(std::nullopt, f.diskette.file(record.c_str()));
    EXPECT_EQ(saved ? " 2 \r\n" : " 1 \r\n", f.diskette.file("AUFZÄHL"));
    std::vector<std::string> headings = headingLines(1);
    if (saved) headings.insert(headings.end(), {"Werbung", "Inserate", ""});
    EXPECT_EQ(crlfLines(headings), f.diskette.file("AUFTEIL"));
  }
}

// Each save is logged before its files take their places (the short names
// only once the last one is typed, when the file is closed), naming the
// digests of the bytes the files then hold.
TEST(CostCentreSetup, BothSavesAreLoggedBeforeTheirFilesTakeTheirPlaces) {
  SetupFixture f;
  f.setFiles(1);
  std::vector<std::string> loggedBefore;
  // Looks into the log at the moment a file is replaced and notes the field names of the newest
  // entry. For KURZ that gives "KURZ: shortnames"; had the entry not been written yet, the fields
  // of an older one or none at all would stand there.
  f.diskette.onReplace = [&](const std::string &name) {
    const std::vector<books::LogEntry> entries =
        support::entriesIn(f.diskette.file("PROTOKOL").value_or(""));
    std::string keys = name + ":";
    if (!entries.empty()) {
      for (const auto &[key, value] : entries.back().fields) keys += " " + key;
    }
    loggedBefore.push_back(keys);
  };
  f.lines({"Werbung", "Inserate", "", "*", "J", "J", "", "WERB"});
  setup::setUpCostCentres(f.state);
  EXPECT_EQ((std::vector<std::string>{
                "KOSTEN.NEU: count headings", "AUFTEIL: count headings",
                "AUFZ\x8EHL: count headings", "KURZ: shortnames"}),
            loggedBefore);

  const std::vector<books::LogEntry> entries =
      support::loggedEntries(f.diskette);
  // The log begins with an entry of its own, so the save of headings and count is entry 1 and the
  // save of the short names entry 2.
  ASSERT_EQ((std::vector<std::string>{"begin", "centres", "centres"}),
            support::loggedEvents(entries));
  EXPECT_EQ("2026-03-31T18:05:12", entries[1].time);
  // The digest covers the exact bytes of the file, with the blanks around the count and the line
  // end.
  EXPECT_EQ(support::digestOf(" 2 \r\n"),
            support::valueOf(entries[1], "count"));
  std::vector<std::string> headings = headingLines(1);
  headings.insert(headings.end(), {"Werbung", "Inserate", ""});
  EXPECT_EQ(support::digestOf(crlfLines(headings)),
            support::valueOf(entries[1], "headings"));
  EXPECT_EQ(support::digestOf("K1\r\nWERB\r\n"),
            support::valueOf(entries[2], "shortnames"));
  EXPECT_EQ("K1\r\nWERB\r\n", f.file("KURZ"));
}

TEST(CostCentreSetup, AnythingButYesToTheSaveQuestionWritesNothing) {
  // Mixed spelling as in "jA" and a blank at the end as in "JA " are not yes, and neither is Enter
  // alone. The answer is compared as typed, without trimming.
  for (const char *answer : {"N", "", "jA", "JA ", "Y"}) {
    SCOPED_TRACE(answer);
    SetupFixture f;
    f.setFiles(3);
    auto before = f.diskette.files;
    f.lines({"Werbung", "Inserate", "", "*", "J", answer});
    setup::setUpCostCentres(f.state);
    // The log is part of the comparison, so a declined save must leave no entry either.
    EXPECT_EQ(before, f.diskette.files);
    EXPECT_EQ("Aufzeichnen         (J/N) ", f.at(22, 1, 26));
    EXPECT_EQ((screen::Color{15, 4}), f.console.screen().cell(22, 1).color);
    // The in-memory count follows the pages; the next setup reads the files.
    EXPECT_EQ(4, f.state.centres.centreCount);
    EXPECT_EQ(0u, f.backend.keysLeft());
  }
}

TEST(CostCentreSetup, EachOfTheFiveYesAnswersConfirmsAPage) {
  for (const char *yes : {"J", "JA", "ja", "Ja", "j"}) {
    SCOPED_TRACE(yes);
    SetupFixture f;
    f.setFiles(3);
    // The same spelling answers both questions, the one about the page and the one about saving.
    // The three short names follow, of which only the first is changed.
    f.lines({"*", yes, yes, "Kurz"});
    f.backend.line("").line("");
    setup::setUpCostCentres(f.state);
    EXPECT_EQ(0u, f.backend.keysLeft());
    EXPECT_EQ("Kurz\r\nK2\r\nK3\r\n", f.file("KURZ"));
  }
}

TEST(CostCentreSetup, NoToTheQuestionCorrectsEveryLineOfThePage) {
  SetupFixture f;
  f.setFiles(1);
  f.lines({"Neu", "", "", "*"});
  // Each no answer goes over the lines of cost centres 1 and 2 again.
  f.lines({"N", "", "Ersatz", "", "", "", "123456789012345", "Kasse"});
  // Whatever is not one of the yes answers counts as no, and each time the six lines have to be
  // gone through again before the question returns.
  for (const char *no : {"jA", "JA ", "", "Y"}) {
    f.backend.line(no);
    f.lines(std::vector<std::string>(6, ""));
  }
  f.lines({"ja", "J", "", ""});
  setup::setUpCostCentres(f.state);
  EXPECT_EQ(0u, f.backend.keysLeft());
  EXPECT_EQ(crlfLines({"Stelle 1", "Ersatz", "Zeile 3-1", "Neu", "", "Kasse"}),
            f.file("AUFTEIL"));
}

// Twenty columns are blanked, more than the fourteen of the field, so the fifteenth character
// typed past its end disappears too. The cursor then waits at the start of the same line.
TEST(CostCentreSetup, CorrectionBlanksATooLongLineAndAsksItAgain) {
  SetupFixture f;
  f.setFiles(1);
  f.lines({"*", "N", "123456789012345"});
  ASSERT_TRUE(f.runUntilDry());
  EXPECT_EQ(std::string(20, ' '), f.at(12, 3, 20));
  EXPECT_EQ(12, f.console.cursorRow());
  EXPECT_EQ(3, f.console.cursorColumn());
}

TEST(CostCentreSetup, NewHeadingOfFifteenCharactersIsRefusedWithoutMessage) {
  SetupFixture f;
  f.lines({"123456789012345"});
  ASSERT_TRUE(f.runUntilDry());
  // For a new heading the dots come back, followed by six blanks over what ran past the field. In
  // a correction the line is left blank instead.
  EXPECT_EQ(kDots + std::string(6, ' '), f.at(12, 3, 20));
  EXPECT_EQ(12, f.console.cursorRow());
  EXPECT_EQ(3, f.console.cursorColumn());

  SetupFixture g;
  // Fourteen characters are the longest heading line accepted. The "*" after it is again plain
  // text, as it is not the first line.
  g.lines({"12345678901234", "*", "", "*", "J", "J", ""});
  g.backend.line("");
  setup::setUpCostCentres(g.state);
  EXPECT_EQ(crlfLines({"12345678901234", "*", ""}), g.file("AUFTEIL"));
}

// With no cost centres the three files are still written, two of them empty, and no short name is
// asked: the three answers are used up exactly.
TEST(CostCentreSetup, StarAtTheFirstCostCentreSavesNone) {
  SetupFixture f;
  f.lines({"*", "J", "J"});
  setup::setUpCostCentres(f.state);
  EXPECT_EQ(" 0 \r\n", f.file("AUFZÄHL"));
  EXPECT_EQ("", f.file("AUFTEIL"));
  EXPECT_EQ("", f.file("KURZ"));
  EXPECT_EQ(0u, f.backend.keysLeft());
}

TEST(CostCentreSetup, SixteenCostCentresSaveFortyEightHeadingLines) {
  SetupFixture f;
  f.setFiles(8);
  f.backend.line("J");
  // The eight typed cost centres fill page 2, so no "*" is needed and the two yes answers follow
  // directly. Sixteen is the full two pages.
  f.lines(typedCentres(8));
  f.lines({"J", "J"});
  for (int n = 1; n <= 16; ++n) f.backend.line("");
  setup::setUpCostCentres(f.state);
  EXPECT_EQ(" 16 \r\n", f.file("AUFZÄHL"));
  std::vector<std::string> expected = headingLines(8);
  for (const std::string &t : typedCentres(8)) expected.push_back(t);
  EXPECT_EQ(crlfLines(expected), f.file("AUFTEIL"));
  // Cost centres 9 to 16 had no short name, and Enter leaves it empty. Each still gets its own
  // line, so that line n belongs to cost centre n.
  EXPECT_EQ(crlfLines({"K1", "K2", "K3", "K4", "K5", "K6", "K7", "K8", "", "",
                       "", "", "", "", "", ""}),
            f.file("KURZ"));
}

TEST(CostCentreSetup, WriteProtectedDiskettesKeepTheirFiles) {
  SetupFixture f;
  f.setFiles(2);
  // Set after the files are laid down, so the protection concerns the setup alone.
  f.diskette.writeProtected = true;
  auto before = f.diskette.files;
  f.lines({"Neu", "", "", "*", "J", "J"});
  try {
    setup::setUpCostCentres(f.state);
    // Without this line the test would pass even if the save raised no error at all.
    ADD_FAILURE() << "no failure";
  } catch (const base::DeviceError &error) {
    // The setup does not handle the error itself. The trap writes the message to the screen and
    // sends the operator back to the main menu.
    EXPECT_EQ(ui::TrapOutcome::kMainMenu, ui::handleTrap(f.state, error));
  }
  EXPECT_EQ("DATENDISKETTE HAT EINEN SCHREISCHUTZ", f.at(15, 21, 36));
  EXPECT_EQ(before, f.diskette.files);
}

TEST(ShortNameEntry, ScreenShowsTheCostCentreAndItsShortName) {
  SetupFixture f;
  f.setFiles(12);
  // The short name entry goes by the count and the headings in memory, so a test that calls it
  // directly has to fill them in.
  f.state.centres.centreCount = 12;
  f.state.centres.centre(12).headingLine = {"Beratung", "Steuer-", "berater"};
  // Enter for the first eleven cost centres brings up the twelfth, where the script runs dry.
  f.lines(std::vector<std::string>(11, ""));
  try {
    setup::enterShortNames(f.state);
  } catch (const support::ScriptRanDry &) {
  }
  EXPECT_EQ("Anlage der Kurzbezeichnung", f.at(4, 25, 26));
  EXPECT_EQ((screen::Color{14, 1}), f.console.screen().cell(4, 25).color);
  EXPECT_EQ("Kostenstelle 12 ", f.at(10, 30, 16));
  EXPECT_EQ("Beratung", f.at(12, 30, 8));
  EXPECT_EQ("Steuer-", f.at(13, 30, 7));
  EXPECT_EQ("berater", f.at(14, 30, 7));
  // The label begins at column 30 and has 16 characters, so the short name and the cursor stand at
  // column 46. The old name stays visible while the new one is asked.
  EXPECT_EQ("Kurzbezeichnung:K12 ", f.at(17, 30, 20));
  EXPECT_EQ((screen::Color{14, 4}), f.console.screen().cell(17, 46).color);
  EXPECT_EQ(17, f.console.cursorRow());
  EXPECT_EQ(46, f.console.cursorColumn());
  // Nothing is in place before the last name is written.
  EXPECT_EQ(crlfLines({"K1", "K2", "K3", "K4", "K5", "K6", "K7", "K8", "K9",
                       "K10", "K11", "K12"}),
            f.file("KURZ"));
}

TEST(ShortNameEntry, SevenCharactersBringTheErrorFrameUntilAValidName) {
  SetupFixture f;
  f.setFiles(1);
  f.state.centres.centreCount = 1;
  // Enter alone keeps the refused name, so the message comes again.
  f.lines({"ABCDEFG", ""});
  try {
    setup::enterShortNames(f.state);
  } catch (const support::ScriptRanDry &) {
  }
  EXPECT_EQ("FEHLERMELDUNG", f.at(21, 52, 13));
  EXPECT_EQ(" Kurzbezeichnung höchstens 6-stellig"_cp, f.at(22, 42, 36));
  EXPECT_EQ((screen::Color{14, 0}), f.console.screen().cell(22, 43).color);
  // The input field is blanked after a refusal, so nothing of the seven characters stays on the
  // screen, although the name itself is still in memory.
  EXPECT_EQ(std::string(18, ' '), f.at(17, 46, 18));
  EXPECT_EQ("ABCDEFG", f.state.centres.centre(1).shortName);

  SetupFixture g;
  g.setFiles(1);
  g.state.centres.centreCount = 1;
  // The refused name blocks the save until it is replaced: Enter only repeats the refusal, and the
  // six characters of the third answer are accepted and written.
  g.lines({"ABCDEFG", "", "ABCDEF"});
  setup::enterShortNames(g.state);
  EXPECT_EQ("ABCDEF\r\n", g.file("KURZ"));
}

TEST(ShortNameEntry, MissingFileKeepsTheNamesInMemory) {
  SetupFixture f;
  f.state.centres.centreCount = 2;
  f.state.centres.centre(1).shortName = "ALT";
  // Starts from the context of the headings step, so the check at the end proves that the short
  // name entry sets its own.
  f.state.errorContext = ui::ErrorContext::kSetupHeadings;
  f.lines({"", ""});
  setup::enterShortNames(f.state);
  // Without a KURZ file the names in memory are offered and kept. Centre 2 has none and is saved
  // as an empty line.
  EXPECT_EQ("ALT\r\n\r\n", f.file("KURZ"));
  EXPECT_EQ(ui::ErrorContext::kSetupShortNames, f.state.errorContext);
}

}  // namespace
