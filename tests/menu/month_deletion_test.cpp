/*
 * Plays the dialogue that deletes a month's file: it asks for the month, shows a warning, and
 * deletes only after an exact confirmation. Most tests use the in-memory diskette, where the
 * files, the copies kept and the simulated faults can be inspected directly. The tests of the log
 * entry use a real directory instead, because the name of the kept folder depends on what already
 * exists there. Failures leave the dialogue as a DeviceError, which the tests catch themselves
 * and, where the message matters, hand to the error trap.
 */
#include "menu/month_deletion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/device_error.h"
#include "diskette/host_diskette.h"
#include "support/dialogue_rig.h"
#include "support/logged_entries.h"
#include "support/memory_diskette.h"
#include "support/month_file.h"
#include "support/scripted_backend.h"
#include "support/temp_directory.h"
#include "ui/error_trap.h"

namespace {
namespace fs = std::filesystem;
using namespace base::literals;

// A plain struct and not a gtest fixture, so that tests looping over cases can build a fresh
// diskette and screen for each one.
struct DeletionFixture : support::DialogueRig {
  DeletionFixture() {
    // An opened month whose entry was left at once: a header and nothing
    // else, which is deleted like any other month.
    std::string header(128, '\0');
    header[7] = '\x82';
    diskette.setFile("MÄRZ", header);
    // The bystander: it must survive every deletion of March.
    diskette.setFile("APRIL", std::string(256, '\0'));
  }
  bool marchExists() const { return diskette.file("MÄRZ").has_value(); }
};

struct AnswerCase {
  const char *answer;
  bool deletes;
};

// The answer is neither trimmed nor folded to one case, so "JA " and "ja" both leave the file
// alone.
TEST(MonthDeletion, OnlyTheExactAnswerJaDeletesTheMonth) {
  const AnswerCase cases[] = {
      {"JA", true},    {"ja", false}, {"Ja", false},  {"J", false},
      {"NEIN", false}, {"", false},   {" JA", false}, {"JA ", false},
  };
  for (const AnswerCase &c : cases) {
    SCOPED_TRACE(std::string("answer '") + c.answer + "'");
    DeletionFixture f;
    // The first line answers the month prompt, where 3 is March; the second answers the
    // confirmation.
    f.backend.line("3").line(c.answer);
    menu::deleteMonth(f.state);
    EXPECT_EQ(!c.deletes, f.marchExists());
    EXPECT_TRUE(f.diskette.file("APRIL").has_value());
    // Declining is not an error: no message is shown, and both lines were read.
    EXPECT_TRUE(f.backend.pauses.empty());
    EXPECT_EQ(0u, f.backend.keysLeft());
  }
}

TEST(MonthDeletion, WarningBlinksInsideTheBoxWithTheMonthName) {
  DeletionFixture f;
  // Declined, so the dialogue runs to its last prompt without touching the file and leaves the
  // warning on the screen.
  f.backend.line("3").line("NEIN");
  menu::deleteMonth(f.state);
  const screen::VirtualScreen &screen = f.console.screen();
  EXPECT_EQ(std::string(22, ' ') +
                std::string(" L Ö S C H E N  D E R  D A T E I "_cp),
            screen.rowText(4).substr(0, 55));
  EXPECT_EQ((screen::Color{14, 1}), screen.cell(4, 23).color);
  // Columns 17 to 60; the text is CP437 with one byte per cell, so offset 16 is column 17.
  EXPECT_EQ("▌╔════════════════════════════════════════╗▐"_cp,
            screen.rowText(9).substr(16, 44));
  EXPECT_EQ("▌║     SIE ZERSTÖREN ALLE DATEN DES       ║▐"_cp,
            screen.rowText(11).substr(16, 44));
  EXPECT_EQ("▌║    K A S S E N - J O U R N A L E S     ║▐"_cp,
            screen.rowText(12).substr(16, 44));
  EXPECT_EQ("▌╚════════════════════════════════════════╝▐"_cp,
            screen.rowText(14).substr(16, 44));
  EXPECT_EQ("W A R N U N G", screen.rowText(10).substr(31, 13));
  // 30 is the foreground 14 plus 16, and the 16 makes the text blink. The frame at column 17 keeps
  // the steady 14 on 4.
  EXPECT_EQ((screen::Color{30, 0}), screen.cell(10, 32).color);
  EXPECT_EQ((screen::Color{14, 4}), screen.cell(10, 17).color);
  EXPECT_EQ("im Monat    MÄRZ"_cp, screen.rowText(13).substr(29, 16));
  // The name starts 12 characters into the text at offset 29, which is column 42, and has its own
  // background.
  EXPECT_EQ((screen::Color{14, 1}), screen.cell(13, 42).color);
  EXPECT_EQ(" Wollen Sie die Datei wirklich löschen ? (JA/NEIN) NEIN"_cp,
            screen.rowText(19).substr(13, 55));
}

TEST(MonthDeletion, EnterAtTheMonthPromptReturnsBeforeTheWarning) {
  DeletionFixture f;
  f.backend.line("");
  menu::deleteMonth(f.state);
  // Row 9 is where the top edge of the warning box would be.
  EXPECT_EQ(std::string(80, ' '), f.console.screen().rowText(9));
  EXPECT_TRUE(f.marchExists());
}

struct TrapCase {
  const char *what;
  // A plain function pointer is enough, as the lambdas in the table capture nothing.
  void (*prepare)(support::MemoryDiskette &);
  const char *message;
  int column;
  int pause;
  // False for the missing file as well: it was gone before the deletion began.
  bool fileStays;
};

TEST(MonthDeletion, FailedDeletionEndsInTheTrapsMessageAndTheMenu) {
  const TrapCase cases[] = {
      {"missing file", [](support::MemoryDiskette &d) { d.files.clear(); },
       "NOCH KEIN VERTEILER ANGELEGT", 24, 8000, false},
      {"write-protected",
       [](support::MemoryDiskette &d) { d.writeProtected = true; },
       "DATENDISKETTE HAT EINEN SCHREISCHUTZ", 21, 8000, true},
      {"no drive", [](support::MemoryDiskette &d) { d.driveReady = false; },
       "DISKETTE NICHT RICHTIG IM LAUFWERK", 23, 7000, true},
  };
  for (const TrapCase &c : cases) {
    SCOPED_TRACE(c.what);
    DeletionFixture f;
    // A context left behind by another dialogue, under which a missing
    // file would mean "go on": the deletion must set its own.
    f.state.errorContext = ui::ErrorContext::kSetupHeadings;
    c.prepare(f.diskette);
    f.backend.line("3").line("JA");
    try {
      // Must throw. The test then takes the place of the caller and passes the error to the trap,
      // which picks the message by the error and the context left in the state.
      menu::deleteMonth(f.state);
      ADD_FAILURE() << "the deletion did not fail";
    } catch (const base::DeviceError &error) {
      EXPECT_EQ(ui::TrapOutcome::kMainMenu, ui::handleTrap(f.state, error));
    }
    EXPECT_EQ(ui::ErrorContext::kMonthDeletion, f.state.errorContext);
    std::string text = c.message;
    EXPECT_EQ(text,
              f.console.screen().rowText(15).substr(c.column - 1, text.size()));
    EXPECT_EQ(std::vector<int>{c.pause}, f.backend.pauses);
    EXPECT_EQ(c.fileStays, f.marchExists());
    // A deletion that failed must not leave a kept copy behind.
    EXPECT_TRUE(f.diskette.kept.empty());
  }
}

// The month was destroyed; books must be kept for years. It is kept with
// the cost-centre files of the day, which stay on the drive as they are.
TEST(MonthDeletion, DeletedMonthIsKeptWithTheCostCentreFiles) {
  DeletionFixture f;
  f.diskette.setFile("AUFZÄHL", " 1 \r\n");
  f.diskette.setFile("KURZ", std::string("BÜRO\r\n"_cp));
  // Read before the deletion, as the file is gone afterwards and the kept copy has to match it
  // byte for byte.
  const std::string march = f.diskette.file("MÄRZ").value();
  f.backend.line("3").line("JA");
  menu::deleteMonth(f.state);
  EXPECT_FALSE(f.marchExists());
  ASSERT_EQ(1u, f.diskette.kept.size());
  // The kept names are in CP437, where Ä is the single byte 8E, while setFile and file are given
  // UTF-8. APRIL is not in the list: other months are not kept along.
  EXPECT_EQ((std::map<std::string, std::string>{
                {"M\x8ERZ", march},
                {"AUFZ\x8EHL", " 1 \r\n"},
                {"KURZ", std::string("BÜRO\r\n"_cp)}}),
            f.diskette.kept[0]);
  EXPECT_EQ(" 1 \r\n", f.diskette.file("AUFZÄHL"));
  EXPECT_TRUE(f.diskette.file("APRIL").has_value());
}

// The entry is written before the file goes and names the folder the
// month is then kept in: here a folder of the same second stands there
// already, so the deletion's is the second of that second.
TEST(MonthDeletion, DeletionIsLoggedWithTheFileDigestAndItsKeptFolder) {
  support::TempDirectory root("kassabuch-deletion-log");
  fs::create_directories(root.path() / "A");
  // Takes the name that the fixed clock below would give, so the deletion has to move on to the
  // suffix _2.
  fs::create_directories(root.path() / "kept/2026-03-31_17-05-09");
  const std::string march = fixture::monthFile(fixture::marchBookings());
  root.put("A/MÄRZ", march);
  diskette::HostDiskette drive((root.path() / "A").string());
  // The fixed clock makes the folder name predictable.
  drive.keepDeletedFilesIn((root.path() / "kept").string(), [] {
    return base::LocalTime{2026, 3, 31, 17, 5, 9};
  });
  support::DialogueRig rig;
  // The rig's own state points to its in-memory diskette, so a second state joins the rig's screen
  // and printer with the real drive.
  ui::RunState state{rig.console, rig.printer, drive};
  state.booksYear = 2025;
  rig.backend.line("3").line("JA");
  menu::deleteMonth(state);

  const std::vector<books::LogEntry> entries = support::loggedEntries(drive);
  ASSERT_EQ((std::vector<std::string>{"begin", "delete"}),
            support::loggedEvents(entries));
  const books::LogEntry &deletion = entries[1];
  // Differs from the 17:05:09 in the folder name: the time of the entry does not come from the
  // clock given to the drive.
  EXPECT_EQ("2026-03-31T18:05:12", deletion.time);
  EXPECT_EQ("03", support::valueOf(deletion, "month"));
  EXPECT_EQ("2025", support::valueOf(deletion, "year"));
  EXPECT_EQ("2026-03-31_17-05-09_2", support::valueOf(deletion, "kept"));
  // The digest is that of the contents before the deletion, so the entry can be matched with the
  // kept file checked below.
  EXPECT_EQ(support::digestOf(march), support::valueOf(deletion, "sha256"));
  EXPECT_FALSE(fs::exists(root.path() / "A/MÄRZ"));
  EXPECT_EQ(march, root.get("kept/2026-03-31_17-05-09_2/MÄRZ"));
}

TEST(MonthDeletion, ADriveThatKeepsNothingNamesNoFolder) {
  support::TempDirectory root("kassabuch-deletion-log");
  const std::string march = fixture::monthFile(fixture::marchBookings());
  root.put("MÄRZ", march);
  // keepDeletedFilesIn is not called, so this drive has no place for kept files. The deletion
  // still goes ahead and is still logged.
  diskette::HostDiskette drive(root.string());
  support::DialogueRig rig;
  ui::RunState state{rig.console, rig.printer, drive};
  rig.backend.line("3").line("JA");
  menu::deleteMonth(state);
  const std::vector<books::LogEntry> entries = support::loggedEntries(drive);
  ASSERT_EQ((std::vector<std::string>{"begin", "delete"}),
            support::loggedEvents(entries));
  // A dash fills the field, so the entry has the same key whether or not a folder exists.
  EXPECT_EQ("-", support::valueOf(entries[1], "kept"));
  EXPECT_EQ(support::digestOf(march), support::valueOf(entries[1], "sha256"));
}

// A month not deleted, because the answer was not "JA" or there is no such
// file, leaves no entry.
TEST(MonthDeletion, NoDeletionNoEntry) {
  for (const bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing file" : "answer NEIN");
    DeletionFixture f;
    // The map is reached directly here, so the key has to be the CP437 name.
    if (missing) f.diskette.files.erase("M\x8ERZ");
    f.backend.line("3").line(missing ? "JA" : "NEIN");
    try {
      menu::deleteMonth(f.state);
      // Reached only if the deletion returned, which is right for NEIN and wrong for the missing
      // file.
      EXPECT_FALSE(missing);
    } catch (const base::DeviceError &error) {
      EXPECT_EQ(base::ErrorCode::kFileNotFound, error.code());
    }
    // Not even an empty log file may be created.
    EXPECT_FALSE(f.diskette.file("PROTOKOL"));
  }
}

}  // namespace
