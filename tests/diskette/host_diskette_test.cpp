#include "diskette/host_diskette.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "base/cp437.h"
#include "base/device_error.h"
#include "support/diskette_checks.h"
#include "support/staged_host_calls.h"

namespace {
namespace fs = std::filesystem;
using support::codeOf;
using support::filled;
using namespace base::literals;
using base::DeviceError;
using diskette::HostDiskette;
using diskette::Record;
using diskette::RecordAccess;
using Step = support::StagedHostCalls::Step;

// A fresh drive directory under the system's temporary directory.
class HostDisketteTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (fs::temp_directory_path() / "kassabuch-drive-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    root_ = pattern;
    drive_ = root_ / "A";
    fs::create_directory(drive_);
  }
  void TearDown() override {
    fs::permissions(drive_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }

  void put(const std::string& hostName, const std::string& bytes) {
    std::ofstream(drive_ / hostName, std::ios::binary) << bytes;
  }
  std::string get(const std::string& hostName) {
    std::ifstream in(drive_ / hostName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::set<std::string> entries() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(drive_)) {
      names.insert(e.path().filename().string());
    }
    return names;
  }

  fs::path root_;
  fs::path drive_;
  support::StagedHostCalls host_;
};

TEST_F(HostDisketteTest, SavedLinesEndInCrLfUnderTheUtf8Name) {
  HostDiskette disk(drive_.string());
  disk.openSequential(2, 'O', "A:MÄRZ"_cp);
  disk.writeTextLine(2, " 3 ");
  disk.writeTextLine(2, "Büro"_cp);
  disk.closeFile(2);
  EXPECT_EQ(std::set<std::string>{"MÄRZ"}, entries());
  EXPECT_EQ(" 3 \r\nB\x81ro\r\n", get("MÄRZ"));

  disk.openSequential(1, 'I', "A:MÄRZ"_cp);
  EXPECT_EQ("3", disk.readItem(1));
  EXPECT_FALSE(disk.atEnd(1));
  EXPECT_EQ("Büro"_cp, disk.readTextLine(1));
  EXPECT_TRUE(disk.atEnd(1));
  EXPECT_EQ(62, codeOf([&] { disk.readTextLine(1); }));
  EXPECT_EQ(62, codeOf([&] { disk.readItem(1); }));
}

TEST_F(HostDisketteTest, SavingReplacesTheWholeFile) {
  put("KURZ", "old line one\r\nold line two\r\n");
  HostDiskette disk(drive_.string());
  disk.openSequential(3, 'O', "A:KURZ");
  // Until the file is closed the old contents stay in place.
  disk.writeTextLine(3, "new");
  EXPECT_EQ("old line one\r\nold line two\r\n", get("KURZ"));
  disk.closeAllFiles();
  EXPECT_EQ("new\r\n", get("KURZ"));
  EXPECT_EQ(std::set<std::string>{"KURZ"}, entries());
}

TEST_F(HostDisketteTest, LargeSavesArriveWhole) {
  HostDiskette disk(drive_.string());
  disk.openSequential(1, 'O', "A:AUFTEIL"_cp);
  std::string expected;
  for (int i = 0; i < 10000; ++i) {
    std::string line = "line " + std::to_string(i);
    disk.writeTextLine(1, line);
    expected += line + "\r\n";
  }
  disk.closeFile(1);
  EXPECT_EQ(expected, get("AUFTEIL"));
}

// The save is interrupted at each host step; whatever fails, the old file
// keeps its bytes and no temporary file is left behind.
struct InterruptCase {
  Step step;
  int hostError;
  int code;
};
class InterruptedSave : public HostDisketteTest,
                        public testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptedSave, LeavesTheOldFile) {
  put("AUFZÄHL", " 2 \r\n");
  HostDiskette disk(drive_.string(), host_);
  host_.failNext(GetParam().step, GetParam().hostError);
  int code = codeOf([&] {
    disk.openSequential(1, 'O', "A:AUFZÄHL"_cp);
    disk.writeTextLine(1, " 5 ");
    disk.closeFile(1);
  });
  EXPECT_EQ(GetParam().code, code);
  disk.abandonAllFiles();  // as the trap does
  EXPECT_EQ(" 2 \r\n", get("AUFZÄHL"));
  EXPECT_EQ(std::set<std::string>{"AUFZÄHL"}, entries());
  // The file number is free again.
  disk.openSequential(1, 'I', "A:AUFZÄHL"_cp);
}

TEST_P(InterruptedSave, RecordSaveLeavesTheOldFile) {
  const std::string old = std::string(128, 'h') + std::string(128, 'b');
  put("MÄRZ", old);
  HostDiskette disk(drive_.string(), host_);
  host_.failNext(GetParam().step, GetParam().hostError);
  EXPECT_EQ(GetParam().code, codeOf([&] {
              disk.saveRecords("A:MÄRZ"_cp, {filled('H'), Record{}});
            }));
  EXPECT_EQ(old, get("MÄRZ"));
  EXPECT_EQ(std::set<std::string>{"MÄRZ"}, entries());
  // A second attempt goes through.
  disk.saveRecords("A:MÄRZ"_cp, {filled('H'), Record{}});
  EXPECT_EQ(std::string(128, 'H') + std::string(128, '\0'), get("MÄRZ"));
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, InterruptedSave,
    testing::Values(InterruptCase{Step::kCreate, EROFS, 70},
                    InterruptCase{Step::kCreate, EACCES, 70},
                    InterruptCase{Step::kWrite, ENOSPC, 61},
                    InterruptCase{Step::kWrite, EIO, 57},
                    InterruptCase{Step::kSyncFile, EIO, 57},
                    // Refused, the old file's permissions were once let go:
                    // the save took its place with the new file's 0600.
                    InterruptCase{Step::kChangeMode, EPERM, 70},
                    InterruptCase{Step::kChangeMode, EIO, 57},
                    InterruptCase{Step::kRename, EPERM, 70}));

TEST_F(HostDisketteTest, AbandoningASaveDropsItsTemporaryFile) {
  put("KURZ", "kept\r\n");
  HostDiskette disk(drive_.string());
  disk.openSequential(1, 'O', "A:KURZ");
  disk.writeTextLine(1, "lost");
  disk.abandonAllFiles();
  EXPECT_EQ("kept\r\n", get("KURZ"));
  EXPECT_EQ(std::set<std::string>{"KURZ"}, entries());
}

TEST_F(HostDisketteTest, NewSaveThatFailsLeavesNoFile) {
  HostDiskette disk(drive_.string(), host_);
  host_.failNext(Step::kSyncFile, EIO);
  disk.openSequential(1, 'O', "A:KURZ");
  EXPECT_EQ(57, codeOf([&] { disk.closeAllFiles(); }));
  EXPECT_TRUE(entries().empty());
}

TEST_F(HostDisketteTest, DirectorySyncFailureIsReportedAfterTheFileIsInPlace) {
  put("KURZ", "old\r\n");
  HostDiskette disk(drive_.string(), host_);
  host_.failNext(Step::kSyncDirectory, EIO);
  disk.openSequential(1, 'O', "A:KURZ");
  disk.writeTextLine(1, "new");
  EXPECT_EQ(57, codeOf([&] { disk.closeFile(1); }));
  EXPECT_EQ("new\r\n", get("KURZ"));
}

TEST_F(HostDisketteTest, RecordSaveReplacesTheWholeFileUnderItsOldSpelling) {
  // Longer than the save, so a write over the old file would leave a tail.
  put("m\x84rz", std::string(5 * 128, 'o'));
  ::chmod((drive_ / "m\x84rz").c_str(), 0640);
  HostDiskette disk(drive_.string());
  disk.saveRecords("A:MÄRZ"_cp, {filled('1'), filled('2')});
  EXPECT_EQ(std::string(128, '1') + std::string(128, '2'), get("m\x84rz"));
  EXPECT_EQ(std::set<std::string>{"m\x84rz"}, entries());
  EXPECT_EQ(fs::perms(0640),
            fs::status(drive_ / "m\x84rz").permissions() & fs::perms::all);

  disk.saveRecords("A:NEU", {});
  EXPECT_EQ("", get("NEU"));
  disk.openRecordFile(1, "A:NEU", RecordAccess::kReadOnly);
  EXPECT_EQ(0, disk.recordCount(1));
}

TEST_F(HostDisketteTest, RecordSaveIsRefusedWhileTheFileIsOpen) {
  put("MAI", std::string(128, 'm'));
  HostDiskette disk(drive_.string());
  disk.openRecordFile(2, "A:MAI", RecordAccess::kReadWrite);
  EXPECT_EQ(55, codeOf([&] { disk.saveRecords("A:MAI", {filled('n')}); }));
  disk.openSequential(3, 'O', "A:KURZ");
  EXPECT_EQ(55, codeOf([&] { disk.saveRecords("A:KURZ", {filled('n')}); }));
  disk.closeAllFiles();
  EXPECT_EQ(std::string(128, 'm'), get("MAI"));
  EXPECT_EQ((std::set<std::string>{"KURZ", "MAI"}), entries());
  // Closed, it can be saved.
  disk.saveRecords("A:MAI", {filled('n')});
  EXPECT_EQ(std::string(128, 'n'), get("MAI"));
}

TEST_F(HostDisketteTest, RecordsWrittenBetweenReadsReadBackAsWritten) {
  std::string bytes;
  for (int n = 1; n <= 200; ++n) bytes += std::string(128, char(n));
  put("JUNI", bytes);
  HostDiskette disk(drive_.string());
  disk.openRecordFile(1, "A:JUNI", RecordAccess::kReadWrite);
  EXPECT_EQ(filled(1), disk.readRecord(1, 1));
  disk.writeRecord(1, 2, filled(0xEE));
  disk.writeRecord(1, 250, filled(0xFA));
  EXPECT_EQ(filled(0xEE), disk.readRecord(1, 2));
  EXPECT_EQ(filled(3), disk.readRecord(1, 3));
  EXPECT_EQ(filled(100), disk.readRecord(1, 100));
  EXPECT_EQ(filled(200), disk.readRecord(1, 200));
  EXPECT_EQ(Record{}, disk.readRecord(1, 201));
  EXPECT_EQ(filled(0xFA), disk.readRecord(1, 250));
  EXPECT_EQ(250, disk.recordCount(1));
  disk.writeRecord(1, 1, filled(0x11));
  EXPECT_EQ(filled(0x11), disk.readRecord(1, 1));
  disk.closeFile(1);
  EXPECT_EQ(std::string(128, '\x11'), get("JUNI").substr(0, 128));
}

// The contract suite covers a missing directory; a plain file where the
// directory should be is no diskette either.
TEST_F(HostDisketteTest, PlainFileForTheDriveIsNotReady) {
  put("file", "x");
  HostDiskette notADirectory((drive_ / "file").string());
  EXPECT_EQ(71, codeOf([&] { notADirectory.openSequential(1, 'I', "A:X"); }));
}

// Names the host cannot hold, beyond the wrong ones of the contract suite.
TEST_F(HostDisketteTest, NamesTheHostCannotHoldAreBadNames) {
  HostDiskette disk(drive_.string());
  for (std::string_view name :
       {std::string_view("A:.."), std::string_view("A:K\0Z", 5)}) {
    EXPECT_EQ(64, codeOf([&] { disk.openSequential(1, 'O', name); }));
    EXPECT_EQ(64, codeOf([&] { disk.deleteFile(name); }));
  }
  EXPECT_EQ(64, codeOf([&] {
              disk.openSequential(1, 'O', "A:" + std::string(300, 'X'));
            }));
  EXPECT_TRUE(entries().empty());
}

TEST_F(HostDisketteTest, DeletingRefusedByTheHostIsWriteProtected) {
  put("MAI", "");
  HostDiskette disk(drive_.string(), host_);
  host_.failNext(Step::kRemove, EROFS);
  EXPECT_EQ(70, codeOf([&] { disk.deleteFile("A:MAI"); }));
  EXPECT_TRUE(fs::exists(drive_ / "MAI"));
}

TEST_F(HostDisketteTest, WriteProtectedDriveReadsAMissingRecordFileAsEmpty) {
  HostDiskette disk(drive_.string(), host_);
  host_.failNext(Step::kCreate, EROFS);
  EXPECT_EQ(70, codeOf([&] {
              disk.openRecordFile(1, "A:MAI", RecordAccess::kReadWrite);
            }));
  host_.failNext(Step::kCreate, EROFS);
  disk.openRecordFile(1, "A:MAI", RecordAccess::kReadOnly);
  EXPECT_EQ(0, disk.recordCount(1));
  EXPECT_EQ(Record{}, disk.readRecord(1, 5));
  EXPECT_TRUE(entries().empty());
}

TEST_F(HostDisketteTest, ReadOnlyDirectoryIsWriteProtected) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any directory";
  put("KURZ", "x\r\n");
  put("MAI", std::string(128, 'm'));
  fs::permissions(drive_, fs::perms::owner_read | fs::perms::owner_exec);
  HostDiskette disk(drive_.string());
  EXPECT_EQ(70, codeOf([&] { disk.openSequential(1, 'O', "A:KURZ"); }));
  EXPECT_EQ(70, codeOf([&] { disk.deleteFile("A:KURZ"); }));
  EXPECT_EQ(70, codeOf([&] {
              disk.openRecordFile(1, "A:NEU", RecordAccess::kReadWrite);
            }));
  // Reading still works, and a missing month reads as empty.
  disk.openSequential(1, 'I', "A:KURZ");
  disk.openRecordFile(2, "A:MAI", RecordAccess::kReadOnly);
  EXPECT_EQ(filled('m'), disk.readRecord(2, 1));
  disk.openRecordFile(3, "A:NEU", RecordAccess::kReadOnly);
  EXPECT_EQ(0, disk.recordCount(3));
  EXPECT_EQ(Record{}, disk.readRecord(3, 1));
}

TEST_F(HostDisketteTest, OldDiskettesNamesAreFoundAsTheyAre) {
  put("M\x8ERZ", "raw cp437\r\n");         // the drive's own bytes
  put("aufz\x84hl", " 4 \r\n");            // raw, lower case
  put("kurz", "lower\r\n");                // ASCII, lower case
  put("SEPTEMBE", std::string(128, 's'));  // cut to eight characters
  put("Dezember", std::string(128, 'd'));
  HostDiskette disk(drive_.string());
  disk.openSequential(1, 'I', "A:MÄRZ"_cp);
  EXPECT_EQ("raw cp437", disk.readTextLine(1));
  disk.openSequential(2, 'I', "A:AUFZÄHL"_cp);
  EXPECT_EQ("4", disk.readItem(2));
  disk.openSequential(3, 'I', "A:KURZ");
  EXPECT_EQ("lower", disk.readTextLine(3));
  disk.closeAllFiles();

  disk.openRecordFile(1, "A:SEPTEMBER", RecordAccess::kReadWrite);
  EXPECT_EQ(filled('s'), disk.readRecord(1, 1));
  disk.writeRecord(1, 2, filled('t'));
  disk.closeFile(1);
  EXPECT_EQ(256u, get("SEPTEMBE").size());

  // A save keeps the old name instead of leaving a second spelling.
  disk.openSequential(1, 'O', "A:KURZ");
  disk.writeTextLine(1, "new");
  disk.closeFile(1);
  EXPECT_EQ("new\r\n", get("kurz"));

  disk.deleteFile("A:DEZEMBER");
  EXPECT_EQ(
      (std::set<std::string>{"M\x8ERZ", "aufz\x84hl", "kurz", "SEPTEMBE"}),
      entries());
}

TEST_F(HostDisketteTest, Utf8SpellingWinsOverOtherSpellings) {
  put("SEPTEMBE", "short\r\n");
  put("SEPTEMBER", "full\r\n");
  put("märz", "lower\r\n");
  put("MÄRZ", "exact\r\n");
  HostDiskette disk(drive_.string());
  disk.openSequential(1, 'I', "A:SEPTEMBER");
  EXPECT_EQ("full", disk.readTextLine(1));
  disk.openSequential(2, 'I', "A:MÄRZ"_cp);
  EXPECT_EQ("exact", disk.readTextLine(2));
  // Eight characters only stand for longer names.
  EXPECT_EQ(53, codeOf([&] { disk.openSequential(3, 'I', "A:SEPTEMB"); }));
}

TEST_F(HostDisketteTest, ResetReadsADiskettePutInPlaceAfresh) {
  put("KURZ", "first diskette\r\n");
  HostDiskette disk(drive_.string());
  disk.openSequential(1, 'I', "A:KURZ");
  EXPECT_EQ("first diskette", disk.readTextLine(1));

  fs::path other = root_ / "other";
  fs::create_directory(other);
  std::ofstream(other / "KURZ", std::ios::binary) << "second diskette\r\n";
  fs::rename(drive_, root_ / "first");
  fs::rename(other, drive_);

  disk.resetDiskette();
  EXPECT_EQ(52, codeOf([&] { disk.readTextLine(1); }));
  disk.openSequential(1, 'I', "A:KURZ");
  EXPECT_EQ("second diskette", disk.readTextLine(1));
}

}  // namespace

namespace {

// The count and heading files of the cost centres, as a pair: before the
// save and after it.
using Pair = std::pair<std::string, std::string>;
const Pair kOldPair{" 1 \r\n", "old heading\r\n"};
const Pair kNewPair{" 2 \r\n", "old heading\r\nnew heading\r\n"};

void saveNewPair(HostDiskette& disk) {
  disk.openSequential(3, 'O', "A:AUFTEIL");
  disk.writeTextLine(3, "old heading");
  disk.writeTextLine(3, "new heading");
  disk.openSequential(2, 'O', "A:AUFZÄHL"_cp);
  disk.writeTextLine(2, " 2 ");
  disk.closeTogether({3, 2});
}

// What a reader of the drive finds in the two files.
Pair readPair(HostDiskette& disk) {
  auto text = [&](std::string_view name) {
    std::string lines;
    disk.openSequential(1, 'I', name);
    while (!disk.atEnd(1)) lines += disk.readTextLine(1) + "\r\n";
    disk.closeFile(1);
    return lines;
  };
  return {text("A:AUFZÄHL"_cp), text("A:AUFTEIL")};
}

class HostDisketteSaveTogether : public HostDisketteTest {
 protected:
  void SetUp() override {
    HostDisketteTest::SetUp();
    put("AUFZÄHL", kOldPair.first);
    put("AUFTEIL", kOldPair.second);
  }
  Pair onTheDrive(const fs::path& drive) {
    auto bytes = [&](const char* name) {
      std::ifstream in(drive / name, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    return {bytes("AUFZÄHL"), bytes("AUFTEIL")};
  }
  // Reads a drive as every reader does, and then changes it as the next
  // writer would: the reader leaves the drive as it was; the writer finds
  // the same pair and leaves it in place, without a record.
  Pair readThenWrite(const fs::path& drive) {
    std::set<std::string> before = entriesOf(drive);
    Pair onDisk = onTheDrive(drive);
    HostDiskette disk(drive.string());
    Pair seen = readPair(disk);
    EXPECT_EQ(before, entriesOf(drive));
    EXPECT_EQ(onDisk, onTheDrive(drive));
    disk.saveRecords("A:MAI", {});
    EXPECT_EQ(seen, onTheDrive(drive));
    EXPECT_EQ(0u, entriesOf(drive).count("KOSTEN.NEU"));
    EXPECT_EQ(seen, readPair(disk));
    return seen;
  }
  static std::set<std::string> entriesOf(const fs::path& drive) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(drive)) {
      names.insert(e.path().filename().string());
    }
    return names;
  }
  // The place in the log of the call that puts the record in place: the
  // first rename.
  static std::size_t recordRename(const std::vector<Step>& log) {
    return static_cast<std::size_t>(
        std::find(log.begin(), log.end(), Step::kRename) - log.begin());
  }
};

// Two renames cannot be one: the heading file was renamed, then the count
// file, and a power cut between them left new headings beside the old
// count. Here the drive is copied before every call of the save, as a cut
// there would leave it under ordered writes: each copy reads as the old
// pair or the new one, new once the record was renamed into place, and
// the next writer there leaves that pair in place.
TEST_F(HostDisketteSaveTogether, ACutBeforeAnyCallLeavesTheOldPairOrTheNew) {
  std::vector<fs::path> cuts;
  host_.before = [&](Step) {
    fs::path copy = root_ / ("cut" + std::to_string(cuts.size()));
    fs::copy(drive_, copy);
    cuts.push_back(copy);
  };
  HostDiskette disk(drive_.string(), host_);
  saveNewPair(disk);
  host_.before = nullptr;
  cuts.push_back(drive_);  // after the last call
  std::size_t committed = recordRename(host_.log) + 1;
  ASSERT_LT(committed, host_.log.size());
  for (std::size_t n = 0; n < cuts.size(); ++n) {
    SCOPED_TRACE("cut before call " + std::to_string(n + 1));
    EXPECT_EQ(n < committed ? kOldPair : kNewPair, readThenWrite(cuts[n]));
  }
}

// The save's order: both files written and on the disk, then the record,
// and only then the first file put in place.
TEST_F(HostDisketteSaveTogether, BothFilesAreOnTheDiskBeforeTheRecordIsPlaced) {
  HostDiskette disk(drive_.string(), host_);
  std::vector<Pair> atRename;
  std::vector<bool> recordThere;
  host_.before = [&](Step step) {
    if (step != Step::kRename) return;
    atRename.push_back(onTheDrive(drive_));
    recordThere.push_back(entries().count("KOSTEN.NEU") != 0);
  };
  saveNewPair(disk);
  EXPECT_EQ(
      (std::vector<Pair>{kOldPair, kOldPair, {" 1 \r\n", kNewPair.second}}),
      atRename);
  EXPECT_EQ((std::vector<bool>{false, true, true}), recordThere);
  std::vector<Step> upToRecord(host_.log.begin(),
                               host_.log.begin() + recordRename(host_.log));
  EXPECT_EQ(3,
            std::count(upToRecord.begin(), upToRecord.end(), Step::kSyncFile));
  EXPECT_EQ((std::vector<Step>{Step::kRemove, Step::kSyncDirectory}),
            std::vector<Step>(host_.log.end() - 2, host_.log.end()));
  EXPECT_EQ((std::set<std::string>{"AUFTEIL", "AUFZÄHL"}), entries());
  EXPECT_EQ(kNewPair, onTheDrive(drive_));
}

// A call the host refuses anywhere in the save: the save throws, and what
// is left is the old pair until the record is in place and the new pair
// from then on, for readers and the next writer alike, with no temporary
// file left behind.
TEST_F(HostDisketteSaveTogether, ARefusedCallAnywhereLeavesTheOldPairOrTheNew) {
  std::size_t calls = 0;
  std::size_t committed = 0;
  {
    support::StagedHostCalls counting;
    HostDiskette disk(drive_.string(), counting);
    saveNewPair(disk);
    calls = counting.log.size();
    committed = recordRename(counting.log) + 1;
  }
  for (std::size_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE("call " + std::to_string(n) + " refused");
    put("AUFZÄHL", kOldPair.first);
    put("AUFTEIL", kOldPair.second);
    support::StagedHostCalls host;
    std::size_t made = 0;
    host.before = [&](Step step) {
      if (++made == n) host.failNext(step, EIO);
    };
    {
      HostDiskette disk(drive_.string(), host);
      EXPECT_EQ(57, codeOf([&] { saveNewPair(disk); }));
    }
    EXPECT_EQ(n <= committed ? kOldPair : kNewPair, readThenWrite(drive_));
    EXPECT_EQ((std::set<std::string>{"AUFTEIL", "AUFZÄHL", "MAI"}), entries());
    fs::remove(drive_ / "MAI");
  }
}

}  // namespace
