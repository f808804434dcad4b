/*
 * Checks how a CostCentreTable is saved to and loaded from three text files: AUFZÄHL holds the
 * count, AUFTEIL three heading lines per centre and KURZ one short name per centre. Headings and
 * short names can be read up to the centreCount already in the table or to the end of the file,
 * and both ways must stay within 16 places. Reading by count therefore needs the count set first.
 * Most tests use an in-memory drive; the last two use real folders, for raw code page 437 names
 * and for a save cut off between host calls.
 */
#include "books/cost_centre_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/device_error.h"
#include "base/local_time.h"
#include "diskette/host_diskette.h"
#include "printer/printer.h"
#include "screen/console.h"
#include "support/memory_diskette.h"
#include "support/memory_printer_sink.h"
#include "support/scripted_backend.h"
#include "support/staged_host_calls.h"
#include "support/temp_directory.h"
#include "ui/error_trap.h"
#include "ui/run_state.h"

namespace {

// The saves stamp their log entries with this time.
constexpr base::LocalTime kNow{2026, 3, 28, 17, 5, 9};
using books::CostCentreTable;

constexpr const char *kCountFile = "AUFZÄHL";

std::string lines(std::initializer_list<const char *> texts) {
  std::string bytes;
  for (const char *text : texts) bytes += std::string(text) + "\r\n";
  return bytes;
}

// A table whose centre n has the headings "Hn-1".."Hn-3" and short name
// "Kn"; the entries show which places a reader touched.
CostCentreTable filledTable(int count) {
  CostCentreTable table;
  // Only centreCount depends on count. All 16 places get their texts, even for filledTable(0), so
  // a place that a reader left alone still shows its own text.
  table.centreCount = count;
  for (int n = 1; n <= books::kMaxCentres; ++n) {
    for (int k = 0; k < 3; ++k) {
      table.centre(n).headingLine[k] =
          "H" + std::to_string(n) + "-" + std::to_string(k + 1);
    }
    table.centre(n).shortName = "K" + std::to_string(n);
  }
  return table;
}

struct CountBytes {
  int count;
  const char *bytes;
};

TEST(CostCentreCountFile, HoldsTheCountAsANumberItem) {
  const CountBytes cases[] = {{0, "\x20\x30\x20\r\n"},
                              {5, "\x20\x35\x20\r\n"},
                              {16, "\x20\x31\x36\x20\r\n"}};
  for (const CountBytes &c : cases) {
    SCOPED_TRACE(c.count);
    support::MemoryDiskette diskette;
    CostCentreTable table;
    table.centreCount = c.count;
    table.saveCount(diskette, kNow);
    EXPECT_EQ(c.bytes, diskette.file(kCountFile));
    CostCentreTable loaded;
    // Preset to another value, so that a load which sets nothing fails, above all in the case of
    // 0.
    loaded.centreCount = 9;
    loaded.loadCount(diskette);
    EXPECT_EQ(c.count, loaded.centreCount);
    EXPECT_EQ(0, diskette.openFileCount());
  }
}

TEST(CostCentreFiles, NoCentresSaveEmptyFilesAndLoadAsNone) {
  support::MemoryDiskette diskette;
  CostCentreTable table = filledTable(0);
  table.saveCount(diskette, kNow);
  table.saveHeadings(diskette, kNow);
  table.saveShortNames(diskette, kNow);
  EXPECT_EQ("", diskette.file("AUFTEIL"));
  EXPECT_EQ("", diskette.file("KURZ"));
  CostCentreTable loaded = filledTable(7);
  loaded.loadHeadingsToEnd(diskette);
  // Reading an empty file to its end takes the count from 7 to 0, but does not blank the headings
  // already in the table.
  EXPECT_EQ(0, loaded.centreCount);
  EXPECT_EQ("H1-1", loaded.centre(1).headingLine[0]);
}

TEST(CostCentreFiles, SixteenCentresRoundTripLineByLine) {
  support::MemoryDiskette diskette;
  const CostCentreTable table = filledTable(16);
  table.saveHeadings(diskette, kNow);
  table.saveShortNames(diskette, kNow);
  const std::string headings = *diskette.file("AUFTEIL");
  // Four lines of four characters with CR LF take 4 * 6 = 24 bytes. The whole file has 16 * 3 = 48
  // lines.
  EXPECT_EQ(lines({"H1-1", "H1-2", "H1-3", "H2-1"}), headings.substr(0, 24));
  EXPECT_EQ(48, std::count(headings.begin(), headings.end(), '\n'));
  const std::string names = *diskette.file("KURZ");
  EXPECT_EQ(16, std::count(names.begin(), names.end(), '\n'));

  CostCentreTable loaded;
  loaded.loadHeadingsToEnd(diskette);
  loaded.loadShortNamesByCount(diskette);
  EXPECT_EQ(16, loaded.centreCount);
  for (int n = 1; n <= 16; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(table.centre(n).headingLine, loaded.centre(n).headingLine);
    EXPECT_EQ(table.centre(n).shortName, loaded.centre(n).shortName);
  }
}

TEST(CostCentreFiles, TextsComeBackAsTypedButForLeadingBlanks) {
  support::MemoryDiskette diskette;
  CostCentreTable table;
  table.centreCount = 3;
  table.centre(1).headingLine = {"Miete, Pacht", "", ""};
  // Commas and quotes are plain text here, as each line is read whole and not split into items.
  // Leading blanks are written to the file but dropped on loading: "  Inserate" comes back as
  // Inserate and a lone blank as an empty text.
  table.centre(2).headingLine = {"\"Werbung", "  Inserate", "a\"b,c\""};
  table.centre(3).headingLine = {"", "B\x81ro", " "};
  table.centre(1).shortName = "M,P";
  table.centre(2).shortName = "   \"W";
  table.saveHeadings(diskette, kNow);
  table.saveShortNames(diskette, kNow);
  EXPECT_EQ(lines({"Miete, Pacht", "", "", "\"Werbung", "  Inserate",
                   "a\"b,c\"", "", "B\x81ro", " "}),
            diskette.file("AUFTEIL"));

  CostCentreTable loaded = filledTable(0);
  loaded.loadHeadingsToEnd(diskette);
  loaded.loadShortNamesToEnd(diskette);
  EXPECT_EQ(3, loaded.centreCount);
  using Lines = std::array<std::string, 3>;
  EXPECT_EQ((Lines{"Miete, Pacht", "", ""}), loaded.centre(1).headingLine);
  EXPECT_EQ((Lines{"\"Werbung", "Inserate", "a\"b,c\""}),
            loaded.centre(2).headingLine);
  EXPECT_EQ((Lines{"", "B\x81ro", ""}), loaded.centre(3).headingLine);
  EXPECT_EQ("M,P", loaded.centre(1).shortName);
  EXPECT_EQ("\"W", loaded.centre(2).shortName);
  // Centre 3 has an empty line in the file, which replaces K3; place 4 has no line, so K4 stays.
  EXPECT_EQ("", loaded.centre(3).shortName);
  EXPECT_EQ("K4", loaded.centre(4).shortName);
}

TEST(CostCentreFiles, EndOfFileByteAndLoneLineFeedsAreAccepted) {
  support::MemoryDiskette diskette;
  diskette.setFile(kCountFile, " 2 \r\n\x1A");
  diskette.setFile("AUFTEIL", "a\nb\nc\r\nd\r\ne\r\nf\r\n\x1A");
  diskette.setFile("KURZ", "x\r\ny\r\n\x1A");
  CostCentreTable table = filledTable(0);
  table.loadCount(diskette);
  EXPECT_EQ(2, table.centreCount);
  table.loadHeadingsToEnd(diskette);
  // Two triples make six lines; the 1Ah byte behind them ends the file and must not start a third
  // centre.
  EXPECT_EQ(2, table.centreCount);
  EXPECT_EQ("f", table.centre(2).headingLine[2]);
  table.loadShortNamesToEnd(diskette);
  EXPECT_EQ("y", table.centre(2).shortName);
  EXPECT_EQ("K3", table.centre(3).shortName);
}

// Files the program never writes: each reader keeps what it can read and
// never goes beyond the 16 places.
TEST(CostCentreOddFiles, MoreThanSixteenTriplesLoadSixteen) {
  support::MemoryDiskette diskette;
  const CostCentreTable big = filledTable(16);
  big.saveHeadings(diskette, kNow);
  diskette.files["AUFTEIL"] += lines({"x", "y", "z", "u"});
  diskette.setFile("KURZ", std::string(*diskette.file("AUFTEIL")));
  CostCentreTable table;
  table.loadHeadingsToEnd(diskette);
  EXPECT_EQ(16, table.centreCount);
  EXPECT_EQ("H16-3", table.centre(16).headingLine[2]);
  table.loadShortNamesToEnd(diskette);
  // KURZ was given the heading lines here, so the sixteenth name is their sixteenth line: five
  // centres take 15 lines, and the next is the first heading of centre 6.
  EXPECT_EQ("H6-1", table.centre(16).shortName);
}

TEST(CostCentreOddFiles, IncompleteLastTripleCountsAndKeepsTheRest) {
  support::MemoryDiskette diskette;
  diskette.setFile("AUFTEIL", lines({"a", "b", "c", "d"}));
  CostCentreTable table = filledTable(9);
  table.loadHeadingsToEnd(diskette);
  // Four lines are one full triple and one begun, and the begun one counts, so the count is 2.
  // Where the file has no more lines, the table keeps its texts.
  EXPECT_EQ(2, table.centreCount);
  using Lines = std::array<std::string, 3>;
  EXPECT_EQ((Lines{"d", "H2-2", "H2-3"}), table.centre(2).headingLine);
}

TEST(CostCentreOddFiles, ReadingByCountStopsAtTheCountOrTheEnd) {
  support::MemoryDiskette diskette;
  diskette.setFile("AUFTEIL", lines({"a", "b", "c", "d", "e", "f", "g"}));
  diskette.setFile("KURZ", lines({"k1", "k2"}));
  CostCentreTable table = filledTable(1);
  table.loadHeadingsByCount(diskette);
  EXPECT_EQ("c", table.centre(1).headingLine[2]);
  EXPECT_EQ("H2-1", table.centre(2).headingLine[0]);

  table.centreCount = 4;  // fewer lines than the count
  table.loadHeadingsByCount(diskette);
  table.loadShortNamesByCount(diskette);
  EXPECT_EQ(4, table.centreCount);
  // Four centres would need 12 lines but there are 7, so the reader stops inside centre 3 after
  // one heading. The count stays 4, as reading by count does not set it.
  EXPECT_EQ("g", table.centre(3).headingLine[0]);
  EXPECT_EQ("H3-2", table.centre(3).headingLine[1]);
  EXPECT_EQ("k2", table.centre(2).shortName);
  EXPECT_EQ("K3", table.centre(3).shortName);
  EXPECT_EQ(0, diskette.openFileCount());
}

TEST(CostCentreOddFiles, CountsBeyondTheTableNeverReachPastIt) {
  support::MemoryDiskette diskette;
  std::string many;
  for (int i = 0; i < 100; ++i) many += "n\r\n";
  diskette.setFile("AUFTEIL", many);
  diskette.setFile("KURZ", many);
  // centreCount can hold any number, so reading and saving limit it themselves: below 0 means no
  // centres and above 16 means 16. The 100 lines are more than the 48 that 16 centres need, so the
  // end of the file cannot be what stops the reader.
  for (int count : {17, 1000, -5}) {
    SCOPED_TRACE(count);
    CostCentreTable table;
    table.centreCount = count;
    table.loadHeadingsByCount(diskette);
    table.loadShortNamesByCount(diskette);
    table.saveShortNames(diskette, kNow);
    const std::string saved = *diskette.file("KURZ");
    EXPECT_EQ(count < 0 ? 0 : 16, std::count(saved.begin(), saved.end(), '\n'));
    // The save has replaced the long file, so the next count needs it again.
    diskette.setFile("KURZ", many);
  }
}

TEST(CostCentreCountFile, AcceptsAnyLeadingNumberInRange) {
  // The first number counts and what follows it is ignored, be it a comma, a word or a second
  // line, so " 3,4" gives 3. A minus before 0 or a bare decimal point is accepted, as the value is
  // still whole and from 0 to 16.
  const CountBytes cases[] = {{5, "5"},        {16, "   16\n"},
                              {3, " 3,4\r\n"}, {7, " 7 Stellen\r\n"},
                              {0, "-0\r\n"},   {12, "12.\r\n1\r\n"}};
  for (const CountBytes &c : cases) {
    SCOPED_TRACE(c.bytes);
    support::MemoryDiskette diskette;
    diskette.setFile(kCountFile, c.bytes);
    CostCentreTable table;
    table.loadCount(diskette);
    EXPECT_EQ(c.count, table.centreCount);
  }
}

class DamagedCountFile : public testing::TestWithParam<const char *> {};

TEST_P(DamagedCountFile, IsRefusedAndReportedWithTableAndFileUnchanged) {
  support::MemoryDiskette diskette;
  const std::string bytes = GetParam();
  diskette.setFile(kCountFile, bytes);
  support::ScriptedBackend backend;
  screen::Console console(backend);
  support::MemoryPrinterSink sink;
  printer::Printer printer(sink);
  ui::RunState state(console, printer, diskette);
  state.centres = filledTable(4);

  try {
    state.centres.loadCount(diskette);
    ADD_FAILURE() << "accepted";
  } catch (const base::DeviceError &error) {
    EXPECT_EQ(base::ErrorCode::kDamagedCountFile, error.code());
    EXPECT_EQ(ui::TrapOutcome::kMainMenu, ui::handleTrap(state, error));
  }
  // loadCount has to check the number before storing it, so the 4 from filledTable is still there,
  // and the file is neither rewritten nor left open.
  EXPECT_EQ(4, state.centres.centreCount);
  EXPECT_EQ(bytes, diskette.file(kCountFile));
  EXPECT_EQ(0, diskette.openFileCount());
  bool shown = false;
  for (int row = 1; row <= 25; ++row) {
    shown |= console.screen().rowUtf8(row).find(
                 "DATEI AUFZÄHL IST BESCHÄDIGT") != std::string::npos;
  }
  EXPECT_TRUE(shown);
}

// Refused are files without a number, a number in quotes or behind a word, values outside 0 to 16,
// the fraction 2.5, a lone sign, and twenty nines, which no 64-bit integer can hold.
INSTANTIATE_TEST_SUITE_P(Files, DamagedCountFile,
                         testing::Values("", "\r\n", "\x1A", "   \r\n", "  ",
                                         "\"5\"\r\n", "Anzahl 5\r\n",
                                         " 17 \r\n", " -1 \r\n", " 2.5 \r\n",
                                         "-\r\n",
                                         " 99999999999999999999 \r\n"));

TEST(CostCentreFiles, MissingFilesAreFileNotFound) {
  support::MemoryDiskette diskette;
  CostCentreTable table = filledTable(3);
  for (auto load :
       {&CostCentreTable::loadCount, &CostCentreTable::loadHeadingsToEnd,
        &CostCentreTable::loadShortNamesByCount}) {
    try {
      (table.*load)(diskette);
      ADD_FAILURE() << "no error";
    } catch (const base::DeviceError &error) {
      EXPECT_EQ(base::ErrorCode::kFileNotFound, error.code());
    }
    // A load that failed may leave its file open; dropping it gives the next loader a drive
    // without open files.
    diskette.abandonAllFiles();
  }
  EXPECT_EQ(3, table.centreCount);
}

TEST(CostCentreFiles, BrokenOffSaveLeavesTheOldFile) {
  support::MemoryDiskette diskette;
  filledTable(2).saveHeadings(diskette, kNow);
  const std::string old = *diskette.file("AUFTEIL");
  diskette.failAt(3, base::ErrorCode::kDriveNotReady);
  EXPECT_THROW(filledTable(5).saveHeadings(diskette, kNow), base::DeviceError);
  diskette.abandonAllFiles();
  EXPECT_EQ(old, diskette.file("AUFTEIL"));
}

// Files of an old data diskette under raw, lower-case code page 437 names,
// ending in a 1Ah byte as old editors left them.
TEST(CostCentreFilesOnOldDiskette, LoadAndSaveUnderTheOldNames) {
  namespace fs = std::filesystem;
  support::TempDirectory drive("kassabuch-old");
  drive.put("aufz\x84hl", " 2 \r\n\x1A");
  drive.put("AUFTEIL", lines({"Miete, Pacht", "", "", "B\x81ro", "Porto", ""}));
  drive.put("kurz", lines({"MIETE", "B\x81RO"}) + "\x1A");
  {
    diskette::HostDiskette diskette(drive.string());
    CostCentreTable table;
    table.loadCount(diskette);
    table.loadShortNamesByCount(diskette);
    table.loadHeadingsToEnd(diskette);
    EXPECT_EQ(2, table.centreCount);
    EXPECT_EQ("Miete, Pacht", table.centre(1).headingLine[0]);
    EXPECT_EQ("Porto", table.centre(2).headingLine[1]);
    EXPECT_EQ("B\x81RO", table.centre(2).shortName);
    table.saveCount(diskette, kNow);
  }
  // Loading stops at the 1Ah byte and saving writes none, so it is gone now. The save must find
  // the file under its raw lower-case name, or a second one would appear and the number of files
  // below would be wrong.
  EXPECT_EQ(" 2 \r\n", drive.get("aufz\x84hl"));
  // The three files and the change log, which the save began.
  EXPECT_FALSE(drive.get("PROTOKOL").empty());
  EXPECT_EQ(4, std::distance(fs::directory_iterator(drive.path()),
                             fs::directory_iterator()));
}

// The count and heading files took their places one rename after the
// other, and a power cut between the two left the setup (which reads the
// headings to their end) with other cost centres than entry, the
// distribution, check and year (which go by the count). Copies of the
// drive made before every host call of the save stand for the cuts: on
// each, both readings find the same cost centres, the old or the new, and
// the new from the first copy that has them on.
TEST(CostCentreFilesAtAPowerCut, EveryReaderFindsTheOldCentresOrTheNew) {
  namespace fs = std::filesystem;
  support::TempDirectory root("kassabuch-cut");
  const fs::path drive = root.path() / "A";
  fs::create_directory(drive);
  const CostCentreTable old = filledTable(1);
  CostCentreTable fresh = filledTable(3);
  // Centre 1 differs between the two tables as well, so a mix of old and new headings is noticed
  // even where the count fits.
  fresh.centre(1).headingLine[0] = "Neu";
  {
    diskette::HostDiskette diskette(drive.string());
    old.saveCountAndHeadings(diskette, kNow);
  }
  support::StagedHostCalls host;
  std::vector<fs::path> cuts;
  // Runs before each host call of the save. The name uses the size before push_back adds to it, so
  // cut0 is the drive as it was before the first call.
  host.before = [&](support::StagedHostCalls::Step) {
    cuts.push_back(root.path() / ("cut" + std::to_string(cuts.size())));
    fs::copy(drive, cuts.back());
  };
  {
    diskette::HostDiskette diskette(drive.string(), host);
    fresh.saveCountAndHeadings(diskette, kNow);
  }
  host.before = nullptr;
  cuts.push_back(drive);
  std::size_t firstNew = 0;
  for (std::size_t n = 0; n < cuts.size(); ++n) {
    SCOPED_TRACE("cut before call " + std::to_string(n + 1));
    diskette::HostDiskette diskette(cuts[n].string());
    CostCentreTable toEnd;
    toEnd.loadHeadingsToEnd(diskette);
    CostCentreTable byCount;
    byCount.loadCount(diskette);
    byCount.loadHeadingsByCount(diskette);
    ASSERT_EQ(toEnd.centreCount, byCount.centreCount);
    // The number of centres tells which save was found, 1 for old and 3 for fresh, and then each
    // heading must belong to that one in both readings.
    const CostCentreTable &saved = toEnd.centreCount == 1 ? old : fresh;
    for (int c = 1; c <= saved.centreCount; ++c) {
      EXPECT_EQ(saved.centre(c).headingLine, toEnd.centre(c).headingLine);
      EXPECT_EQ(saved.centre(c).headingLine, byCount.centre(c).headingLine);
    }
    // 0 stands for not found yet, which works because cut0 was made before the save began and so
    // holds the old centres. Once a copy shows the new ones, the later copies must show them too.
    if (firstNew == 0 && &saved == &fresh) firstNew = n;
    EXPECT_EQ(firstNew != 0 ? 3 : 1, toEnd.centreCount);
  }
  EXPECT_NE(0u, firstNew);
}

}  // namespace
