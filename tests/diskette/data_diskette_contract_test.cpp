// What every DataDiskette promises, run against the host diskette on a
// directory and the in-memory one that dialogue tests use, so that the
// fake cannot drift from the real drive.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "base/device_error.h"
#include "diskette/commit_record.h"
#include "diskette/host_diskette.h"
#include "support/diskette_checks.h"
#include "support/memory_diskette.h"
#include "support/temp_directory.h"

namespace {
namespace fs = std::filesystem;
using support::codeOf;
using support::filled;
using namespace base::literals;
using diskette::CommitRecord;
using diskette::Record;
using diskette::RecordAccess;

// Drive A: as a directory; names are given in UTF-8 ("MÄRZ").
struct HostDrive {
  // Members are initialized in the order they are declared, so root has to come before the
  // directory and the disk that are built from it.
  support::TempDirectory root{"kassabuch-contract"};
  fs::path directory = root.path() / "A";
  diskette::HostDiskette disk{directory.string()};

  // The directory is made only after the disk object has been constructed, so constructing a
  // HostDiskette must not depend on the directory being there.
  HostDrive() { fs::create_directory(directory); }
  void put(const std::string& name, const std::string& bytes) {
    // Files are placed and read past the disk under test, so its results are checked against the
    // real directory.
    root.put("A/" + name, bytes);
  }
  std::optional<std::string> get(const std::string& name) {
    // A missing file is told apart from an empty one, which gives "" instead of nullopt.
    if (!fs::exists(directory / name)) return std::nullopt;
    return root.get("A/" + name);
  }
  void remove(const std::string& name) { fs::remove(directory / name); }
  // Only the subdirectory goes; root stays, so the disk's path now leads to nothing, as with an
  // empty drive.
  void takeOutDiskette() { fs::remove_all(directory); }
};

struct MemoryDrive {
  support::MemoryDiskette disk;

  void put(const std::string& name, const std::string& bytes) {
    disk.setFile(name, bytes);
  }
  std::optional<std::string> get(const std::string& name) {
    return disk.file(name);
  }
  void remove(const std::string& name) {
    // The map is keyed by code page 437 names, while the tests give names in UTF-8 to both drives.
    disk.files.erase(base::utf8ToCp437(name).value());
  }
  void takeOutDiskette() { disk.driveReady = false; }
};

template <typename Drive>
class DataDisketteContract : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a test starts with an empty drive and no
  // open files.
  Drive drive;
  diskette::DataDiskette& disk() { return drive.disk; }
};

using Drives = testing::Types<HostDrive, MemoryDrive>;
// Each TYPED_TEST below runs once for either drive. The base class depends on the type parameter
// there, which is why members are reached through this->.
TYPED_TEST_SUITE(DataDisketteContract, Drives);

TYPED_TEST(DataDisketteContract, ReadsItemsAndLinesAsTheOldRuntimeDid) {
  // The closing 0x1A is the old end-of-file mark: it ends the data and is not returned as an item
  // or line.
  this->drive.put("KURZ",
                  " 3 \r\n\"Miete, Büro\"\r\n  rest , x\r\n\r\nlast\r\n\x1A");
  auto& disk = this->disk();
  disk.openSequential(1, 'I', "A:KURZ");
  EXPECT_EQ("3", disk.readItem(1));
  // Quotes keep the comma inside the item and are dropped themselves. Unquoted items end at a
  // comma or line end and lose the blanks around them.
  EXPECT_EQ("Miete, Büro", disk.readItem(1));
  EXPECT_EQ("rest", disk.readItem(1));
  EXPECT_EQ("x", disk.readItem(1));
  // An empty line counts as one empty item and is not skipped.
  EXPECT_EQ("", disk.readItem(1));
  EXPECT_EQ("last", disk.readItem(1));
  EXPECT_TRUE(disk.atEnd(1));
  EXPECT_EQ(62, codeOf([&] { disk.readItem(1); }));

  // The same file is opened again under number 2 while number 1 still has it open; the two reading
  // positions are independent.
  disk.openSequential(2, 'I', "A:KURZ");
  for (const char* line :
       {" 3 ", "\"Miete, Büro\"", "  rest , x", "", "last"}) {
    // Unlike items, lines keep their blanks, quotes and commas.
    EXPECT_EQ(line, disk.readTextLine(2));
  }
  EXPECT_TRUE(disk.atEnd(2));
  EXPECT_EQ(62, codeOf([&] { disk.readTextLine(2); }));
}

TYPED_TEST(DataDisketteContract, OutputTakesTheOldFilesPlaceWhenClosed) {
  this->drive.put("AUFZÄHL", " 2 \r\n");
  auto& disk = this->disk();
  disk.openSequential(3, 'O', "A:AUFZÄHL"_cp);
  disk.writeTextLine(3, " 5 ");
  disk.writeTextLine(3, "Büro"_cp);
  // Until the close, the drive still shows the old contents, so output that is cut off does not
  // cost the old file.
  EXPECT_EQ(" 2 \r\n", this->drive.get("AUFZÄHL"));
  disk.closeFile(3);
  EXPECT_EQ(" 5 \r\nB\x81ro\r\n", this->drive.get("AUFZÄHL"));

  // Abandoned output leaves the old file as it was.
  disk.openSequential(3, 'O', "A:AUFZÄHL"_cp);
  disk.writeTextLine(3, " 9 ");
  disk.abandonAllFiles();
  EXPECT_EQ(" 5 \r\nB\x81ro\r\n", this->drive.get("AUFZÄHL"));
  // Abandoning also frees the file number, so 3 can be opened again.
  disk.openSequential(3, 'I', "A:AUFZÄHL"_cp);
  EXPECT_EQ("5", disk.readItem(3));
}

TYPED_TEST(DataDisketteContract, RecordFilesAreCreatedEmptyAndReadZerosBeyond) {
  auto& disk = this->disk();
  disk.openRecordFile(1, "A:APRIL", RecordAccess::kReadWrite);
  // Opening to write creates the file at once, before a record is written.
  EXPECT_EQ("", this->drive.get("APRIL"));
  EXPECT_EQ(0, disk.recordCount(1));
  EXPECT_EQ(Record{}, disk.readRecord(1, 1));
  // Writing record 3 into an empty file fills the gap: records 1 and 2 become 2 * 128 = 256 zero
  // bytes ahead of it.
  disk.writeRecord(1, 3, filled(0x33));
  disk.flushToDisk(1);
  EXPECT_EQ(3, disk.recordCount(1));
  EXPECT_EQ(Record{}, disk.readRecord(1, 2));
  EXPECT_EQ(filled(0x33), disk.readRecord(1, 3));
  // Record numbers start at 1. A number past the end reads as zeros, but 0 is an error.
  EXPECT_EQ(63, codeOf([&] { disk.readRecord(1, 0); }));
  disk.closeFile(1);
  EXPECT_EQ(std::string(256, '\0') + std::string(128, '\x33'),
            this->drive.get("APRIL"));

  disk.openRecordFile(2, "A:APRIL", RecordAccess::kReadOnly);
  EXPECT_EQ(54, codeOf([&] { disk.writeRecord(2, 1, Record{}); }));
}

// A power cut during an append leaves part of a record; such a file was
// refused as "not a plain file". It is read as it is, the missing bytes as
// zero, its exact length told, and a write over the part record makes it
// whole.
TYPED_TEST(DataDisketteContract, PartRecordAtTheEndReadsZeroFilled) {
  this->drive.put("MÄRZ", std::string(128, 'a') + "bc");
  auto& disk = this->disk();
  Record part{};
  part[0] = 'b';
  part[1] = 'c';
  for (RecordAccess access :
       {RecordAccess::kReadOnly, RecordAccess::kReadExisting,
        RecordAccess::kReadWrite}) {
    disk.openRecordFile(1, "A:MÄRZ"_cp, access);
    // The part record is counted: 130 bytes are one record of 128 and a second with 2 bytes, so
    // the count is rounded up.
    EXPECT_EQ(2, disk.recordCount(1));
    EXPECT_EQ(130, disk.byteCount(1));
    EXPECT_EQ(part, disk.readRecord(1, 2));
    EXPECT_EQ(Record{}, disk.readRecord(1, 3));
    // The last access, kReadWrite, is left open for the write after the loop.
    if (access != RecordAccess::kReadWrite) disk.closeFile(1);
  }
  // Opening and reading, even with kReadWrite, must not pad the file; only a write completes the
  // record.
  EXPECT_EQ(std::string(128, 'a') + "bc", this->drive.get("MÄRZ"));
  disk.writeRecord(1, 2, filled('w'));
  EXPECT_EQ(256, disk.byteCount(1));
  disk.closeFile(1);
  EXPECT_EQ(std::string(128, 'a') + std::string(128, 'w'),
            this->drive.get("MÄRZ"));
}

// Listing a month that has no file left a 0-byte file on the drive.
TYPED_TEST(DataDisketteContract, MissingRecordFileReadsAsEmptyAndStaysMissing) {
  auto& disk = this->disk();
  // kReadOnly accepts a missing file and shows it as empty, so listing code needs no case of its
  // own for it.
  disk.openRecordFile(1, "A:MAI", RecordAccess::kReadOnly);
  EXPECT_EQ(0, disk.recordCount(1));
  EXPECT_EQ(0, disk.byteCount(1));
  EXPECT_EQ(Record{}, disk.readRecord(1, 1));
  disk.closeAllFiles();
  EXPECT_EQ(std::nullopt, this->drive.get("MAI"));
}

TYPED_TEST(DataDisketteContract, MissingFilesAreNotFoundAndNotCreated) {
  auto& disk = this->disk();
  EXPECT_EQ(53, codeOf([&] { disk.openSequential(1, 'I', "A:KURZ"); }));
  // kReadExisting insists on the file, where kReadOnly would open it as empty.
  EXPECT_EQ(53, codeOf([&] {
              disk.openRecordFile(1, "A:MAI", RecordAccess::kReadExisting);
            }));
  EXPECT_EQ(53, codeOf([&] { disk.deleteFile("A:JANUAR"); }));
  EXPECT_EQ(std::nullopt, this->drive.get("KURZ"));
  EXPECT_EQ(std::nullopt, this->drive.get("MAI"));
  this->drive.put("JANUAR", "");
  disk.deleteFile("A:JANUAR");
  EXPECT_EQ(std::nullopt, this->drive.get("JANUAR"));
}

TYPED_TEST(DataDisketteContract, RecordSaveReplacesTheWholeFileUnlessItIsOpen) {
  this->drive.put("MAI", std::string(5 * 128, 'o'));
  auto& disk = this->disk();
  disk.openRecordFile(1, "A:MAI", RecordAccess::kReadWrite);
  // A save would replace the file underneath the open number, so it is refused with 55 and the old
  // five records stay.
  EXPECT_EQ(55, codeOf([&] { disk.saveRecords("A:MAI", {filled('n')}); }));
  disk.closeAllFiles();
  EXPECT_EQ(std::string(5 * 128, 'o'), this->drive.get("MAI"));
  // Two records replace five: the file shrinks from 640 to 256 bytes, with no old records left
  // behind them.
  disk.saveRecords("A:MAI", {filled('n'), Record{}});
  EXPECT_EQ(std::string(128, 'n') + std::string(128, '\0'),
            this->drive.get("MAI"));
}

TYPED_TEST(DataDisketteContract, ResetClosesEveryFile) {
  this->drive.put("KURZ", "x\r\n");
  auto& disk = this->disk();
  disk.openSequential(1, 'I', "A:KURZ");
  disk.openSequential(2, 'O', "A:AUFTEIL");
  disk.writeTextLine(2, "saved");
  // Reset finishes open output as a close does, so "saved" reaches the drive; abandonAllFiles
  // would have dropped it.
  disk.resetDiskette();
  // After the reset, number 1 counts as not open, which is 52.
  EXPECT_EQ(52, codeOf([&] { disk.readTextLine(1); }));
  EXPECT_EQ("saved\r\n", this->drive.get("AUFTEIL"));
  disk.openSequential(1, 'I', "A:KURZ");
}

TYPED_TEST(DataDisketteContract, MissingDriveIsNotReadyForEveryOpening) {
  this->drive.takeOutDiskette();
  auto& disk = this->disk();
  EXPECT_EQ(71, codeOf([&] { disk.openSequential(1, 'I', "A:KURZ"); }));
  EXPECT_EQ(71, codeOf([&] { disk.openSequential(1, 'O', "A:KURZ"); }));
  // kReadOnly is among them: it forgives a missing file, but not a missing drive.
  for (RecordAccess access : {RecordAccess::kReadWrite, RecordAccess::kReadOnly,
                              RecordAccess::kReadExisting}) {
    EXPECT_EQ(71, codeOf([&] { disk.openRecordFile(1, "A:MAI", access); }));
  }
  EXPECT_EQ(71, codeOf([&] { disk.deleteFile("A:KURZ"); }));
  EXPECT_EQ(71, codeOf([&] { disk.saveRecords("A:MAI", {Record{}}); }));
}

// A wrong request is the caller's mistake whatever the drive holds, so it
// is refused before the drive is looked at: without a diskette too.
TYPED_TEST(DataDisketteContract, WrongRequestsAreRefusedBeforeTheDrive) {
  // The ready case has to come first, because a diskette taken out is not put back within the
  // test.
  for (bool ready : {true, false}) {
    SCOPED_TRACE(ready ? "drive ready" : "no diskette");
    if (!ready) this->drive.takeOutDiskette();
    auto& disk = this->disk();
    // A name needs the prefix "A:" and something after it, and may hold no slash, backslash or
    // leading dot. That keeps it a plain file within the drive's directory.
    for (std::string_view name : {"KURZ", "A:", "B:KURZ", "A:../KURZ",
                                  "A:SUB/KURZ", "A:.KURZ", "A:K\\Z"}) {
      SCOPED_TRACE(std::string(name));
      EXPECT_EQ(64, codeOf([&] { disk.openSequential(1, 'O', name); }));
      EXPECT_EQ(64, codeOf([&] {
                  disk.openRecordFile(1, name, RecordAccess::kReadWrite);
                }));
      EXPECT_EQ(64, codeOf([&] { disk.deleteFile(name); }));
      EXPECT_EQ(64, codeOf([&] { disk.saveRecords(name, {}); }));
    }
    // Files take the numbers 1 to 3, so both 0 and 4 are refused with 52, the same code as for
    // using a number that is not open.
    EXPECT_EQ(52, codeOf([&] { disk.openSequential(4, 'I', "A:KURZ"); }));
    EXPECT_EQ(52, codeOf([&] { disk.openSequential(0, 'O', "A:KURZ"); }));
    EXPECT_EQ(52, codeOf([&] {
                disk.openRecordFile(4, "A:MAI", RecordAccess::kReadWrite);
              }));
    EXPECT_EQ(52, codeOf([&] { disk.readTextLine(2); }));
    EXPECT_EQ(52, codeOf([&] { disk.readRecord(2, 1); }));
    // Only 'I' and 'O' are used as modes in these tests; 'A' gives 54, and adding to a file goes
    // through appendToFile.
    EXPECT_EQ(54, codeOf([&] { disk.openSequential(1, 'A', "A:KURZ"); }));
  }
}

TYPED_TEST(DataDisketteContract, FileNumbersHoldOneFileOfOneKind) {
  auto& disk = this->disk();
  disk.openSequential(1, 'O', "A:KURZ");
  // A number in use is refused with 55 for either kind of file, whatever name is asked for.
  EXPECT_EQ(55, codeOf([&] { disk.openSequential(1, 'O', "A:AUFTEIL"); }));
  EXPECT_EQ(55, codeOf([&] {
              disk.openRecordFile(1, "A:MAI", RecordAccess::kReadWrite);
            }));
  // Using an open number in the wrong way is 54: records on a sequential file, reading from
  // output, or text lines on a record file.
  EXPECT_EQ(54, codeOf([&] { disk.readRecord(1, 1); }));
  EXPECT_EQ(54, codeOf([&] { disk.readTextLine(1); }));
  disk.openRecordFile(2, "A:MAI", RecordAccess::kReadWrite);
  EXPECT_EQ(54, codeOf([&] { disk.writeTextLine(2, "x"); }));
  // Closing a number that is not open does nothing.
  disk.closeFile(3);
  // Even 7, which could not be opened, is accepted here, so cleanup code may close numbers without
  // checking them.
  disk.closeFile(7);
  disk.closeAllFiles();
  // Output that was opened and closed without a line still makes an empty file.
  EXPECT_EQ("", this->drive.get("KURZ"));
}

// The record a save of the count and heading files leaves on the drive
// when it is cut off after the record was put in place; the save also
// brought a new short-name file.
const CommitRecord kSaved{{{"AUFTEIL", "new heading\r\n"},
                           {std::string("AUFZÄHL"_cp), " 2 \r\n"},
                           {"KURZ", "NEU\r\n"}}};

template <typename Disk>
std::string allLines(Disk& disk, std::string_view name) {
  // Uses file number 1, which must be free, and frees it again. The end is tested before each line
  // because reading past it raises 62.
  disk.openSequential(1, 'I', name);
  std::string lines;
  while (!disk.atEnd(1)) lines += disk.readTextLine(1) + "\r\n";
  disk.closeFile(1);
  return lines;
}

TYPED_TEST(DataDisketteContract, FilesClosedTogetherChangeAndLeaveNoRecord) {
  this->drive.put("AUFTEIL", "old heading\r\n");
  auto& disk = this->disk();
  disk.openSequential(3, 'O', "A:AUFTEIL");
  disk.writeTextLine(3, "new heading");
  disk.openSequential(2, 'O', "A:AUFZÄHL"_cp);
  disk.writeTextLine(2, " 2 ");
  // One of the two files replaces an old one and the other is new, so the joint close covers both.
  // The record that ties them together must be gone afterwards.
  disk.closeTogether({3, 2});
  EXPECT_EQ("new heading\r\n", this->drive.get("AUFTEIL"));
  EXPECT_EQ(" 2 \r\n", this->drive.get("AUFZÄHL"));
  EXPECT_EQ(std::nullopt, this->drive.get("KOSTEN.NEU"));
}

// A whole record stands for the save: readers take its files from it and
// leave it, whatever they open; the next change of the drive, whichever
// it is, puts its files in place and removes it.
TYPED_TEST(DataDisketteContract, AWholeRecordIsReadAndFinishedByTheNextChange) {
  using Change = std::function<void(diskette::DataDiskette&)>;
  // The changes touch files other than the three in the record, so new contents in those three can
  // only have come from finishing the save.
  const std::vector<std::pair<const char*, Change>> changes = {
      {"output",
       [](auto& disk) {
         disk.openSequential(2, 'O', "A:NOTIZ");
         disk.closeFile(2);
       }},
      {"month opened to write",
       [](auto& disk) {
         disk.openRecordFile(2, "A:MAI", RecordAccess::kReadWrite);
       }},
      {"record save", [](auto& disk) { disk.saveRecords("A:MAI", {}); }},
      {"deletion", [](auto& disk) { disk.deleteFile("A:JUNI"); }},
      {"deletion keeping",
       [](auto& disk) { disk.deleteKeeping("A:JUNI", {}); }},
      {"append", [](auto& disk) { disk.appendToFile("A:PROTOKOL", "x"); }},
  };
  auto& disk = this->disk();
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    // The disk and drive serve all the changes in turn, so each round first puts back the old
    // files, the record and JUNI, which the deletions remove.
    this->drive.put("AUFTEIL", "old heading\r\n");
    this->drive.put("AUFZÄHL", " 1 \r\n");
    this->drive.put("JUNI", "");
    this->drive.put("KOSTEN.NEU", kSaved.encode());
    EXPECT_EQ("new heading\r\n", allLines(disk, "A:AUFTEIL"));
    EXPECT_EQ(" 2 \r\n", allLines(disk, "A:AUFZÄHL"_cp));
    // KURZ is not on the drive yet; its contents come from the record alone.
    EXPECT_EQ("NEU\r\n", allLines(disk, "A:KURZ"));
    // Opening a month in either reading mode is no change, so the checks below still find the old
    // files and the whole record.
    disk.openRecordFile(2, "A:JUNI", RecordAccess::kReadOnly);
    disk.openRecordFile(3, "A:JUNI", RecordAccess::kReadExisting);
    disk.closeAllFiles();
    EXPECT_EQ("old heading\r\n", this->drive.get("AUFTEIL"));
    EXPECT_EQ(std::nullopt, this->drive.get("KURZ"));
    EXPECT_EQ(kSaved.encode(), this->drive.get("KOSTEN.NEU"));

    change(disk);
    // The month opened to write is still open at this point, and its number 2 is needed by the
    // next round.
    disk.closeAllFiles();
    EXPECT_EQ("new heading\r\n", this->drive.get("AUFTEIL"));
    EXPECT_EQ(" 2 \r\n", this->drive.get("AUFZÄHL"));
    EXPECT_EQ("NEU\r\n", this->drive.get("KURZ"));
    EXPECT_EQ(std::nullopt, this->drive.get("KOSTEN.NEU"));
    // The finished save created KURZ. Left there, it would break the next round's check that
    // reading does not create it.
    this->drive.remove("KURZ");
  }
}

TYPED_TEST(DataDisketteContract, AppendAddsAtTheEndAndMakesAMissingFile) {
  auto& disk = this->disk();
  disk.appendToFile("A:PROTOKOL", "one\r\n");
  // Appending nothing to an existing file leaves it as it is.
  disk.appendToFile("A:PROTOKOL", "");
  disk.appendToFile("A:PROTOKOL", "two\r\n");
  EXPECT_EQ("one\r\ntwo\r\n", this->drive.get("PROTOKOL"));
  // Read as a record file while it grows, as the change log reads it.
  disk.openRecordFile(3, "A:PROTOKOL", RecordAccess::kReadExisting);
  // The two lines have 5 bytes each with their line ends, so 10 bytes, well short of one record,
  // are told exactly.
  EXPECT_EQ(10, disk.byteCount(3));
  disk.closeAllFiles();
  EXPECT_EQ(64, codeOf([&] { disk.appendToFile("PROTOKOL", "x"); }));
  this->drive.takeOutDiskette();
  EXPECT_EQ(71, codeOf([&] { disk.appendToFile("A:PROTOKOL", "x"); }));
}

// A record cut short while it was written saved nothing: readers find the
// old files, and the next change removes it and leaves them.
TYPED_TEST(DataDisketteContract,
           ARecordCutShortIsNoneAndGoesWithTheNextChange) {
  const std::string whole = kSaved.encode();
  auto& disk = this->disk();
  // The torn forms are a record lacking its last byte, one cut after 10 bytes within the length
  // field, an empty file, and one of full length holding only zeros. The last shows that the right
  // size alone does not make a record.
  for (const std::string& torn :
       {whole.substr(0, whole.size() - 1), whole.substr(0, 10), std::string(),
        std::string(whole.size(), '\0')}) {
    SCOPED_TRACE(torn.size());
    this->drive.put("AUFTEIL", "old heading\r\n");
    this->drive.put("KOSTEN.NEU", torn);
    EXPECT_EQ("old heading\r\n", allLines(disk, "A:AUFTEIL"));
    // KURZ is named only in the torn record, so it must not be found.
    EXPECT_EQ(53, codeOf([&] { disk.openSequential(1, 'I', "A:KURZ"); }));
    // Readers leave even a useless record alone; removing it is left to the next change.
    EXPECT_EQ(torn, this->drive.get("KOSTEN.NEU"));
    // Saving an empty list to another file is enough of a change to clear the torn record, without
    // its contents being put in place.
    disk.saveRecords("A:MAI", {});
    EXPECT_EQ(std::nullopt, this->drive.get("KOSTEN.NEU"));
    EXPECT_EQ("old heading\r\n", this->drive.get("AUFTEIL"));
    EXPECT_EQ(std::nullopt, this->drive.get("KURZ"));
  }
}

}  // namespace
