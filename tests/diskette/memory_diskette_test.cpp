/*
 * Checks that the in-memory diskette behaves like a real drive when calls fail, power is cut or
 * files are deleted. Each test stages files with setFile, drives the diskette through its ordinary
 * calls, then compares the stored bytes. Faults are set on the diskette itself before the call
 * they should hit, so the order of set-up and call matters. For power cuts the tests ask for the
 * list of contents a file could have afterwards, which shrinks to one once its writes are synced.
 */
#include "support/memory_diskette.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/device_error.h"

namespace {
using namespace base::literals;

TEST(MemoryDiskette, FailedCloseOfASaveKeepsTheOldFile) {
  support::MemoryDiskette disk;
  disk.setFile("AUFZÄHL", " 2 \r\n");
  disk.openSequential(1, 'O', "A:AUFZÄHL"_cp);
  disk.writeTextLine(1, " 3 ");
  // Set after the open and the write, so it is the close that fails.
  disk.failAt(1, 61);
  EXPECT_THROW(disk.closeAllFiles(), base::DeviceError);
  EXPECT_EQ(" 2 \r\n", disk.file("AUFZÄHL"));
  // The failed close must still give up its file number.
  EXPECT_EQ(0, disk.openFileCount());
}

TEST(MemoryDiskette, RecordSaveIsOneOperationThatFailsWhole) {
  struct Case {
    const char* fault;
    int code;
  };
  for (Case c : {Case{"failAt", 61}, Case{"writeProtected", 70},
                 Case{"driveReady", 71}, Case{"open", 55}}) {
    SCOPED_TRACE(c.fault);
    support::MemoryDiskette disk;
    disk.setFile("MÄRZ", std::string(3 * 128, 'o'));
    std::string fault = c.fault;
    if (fault == "failAt") disk.failAt(1, c.code);
    if (fault == "writeProtected") disk.writeProtected = true;
    if (fault == "driveReady") disk.driveReady = false;
    if (fault == "open")
      disk.openRecordFile(2, "A:MÄRZ"_cp, diskette::RecordAccess::kReadWrite);
    // Read after the fault is set up, so that the open in the "open" case stays out of the
    // difference checked below.
    int before = disk.operationCount();
    diskette::Record record;
    record.fill('n');
    try {
      disk.saveRecords("A:MÄRZ"_cp, {record, diskette::Record{}});
      ADD_FAILURE() << "saved";
    } catch (const base::DeviceError& error) {
      EXPECT_EQ(c.code, error.code());
    }
    EXPECT_EQ(before + 1, disk.operationCount());
    EXPECT_EQ(std::string(3 * 128, 'o'), disk.file("MÄRZ"));
    // Once the fault is gone the save replaces the file whole.
    disk.writeProtected = false;
    disk.driveReady = true;
    // Frees number 2 in the "open" case; the save would otherwise be refused with 55 again.
    disk.closeAllFiles();
    disk.saveRecords("A:MÄRZ"_cp, {record, diskette::Record{}});
    // Two records replace three: 256 bytes where 384 stood, so a leftover tail would show.
    EXPECT_EQ(std::string(128, 'n') + std::string(128, '\0'),
              disk.file("MÄRZ"));
  }
}

// A fake that took every write as on the disk at once let a dropped
// flush of a booking pass every test.
TEST(MemoryDiskette, AWriteIsOnTheDiskOnlyOnceItsFileIsFlushed) {
  support::MemoryDiskette disk;
  disk.setFile("MAI", std::string(128, 'o'));
  EXPECT_EQ(std::vector<std::optional<std::string>>{std::string(128, 'o')},
            disk.powerCutStates("MAI"));
  disk.openRecordFile(1, "A:MAI", diskette::RecordAccess::kReadWrite);
  diskette::Record record;
  record.fill('n');
  disk.writeRecord(1, 2, record);
  record.fill('h');
  disk.writeRecord(1, 1, record);
  // Either write may be there without the other.
  const std::string o(128, 'o'), n(128, 'n'), h(128, 'h');
  // Two unflushed writes give four outcomes: neither, only record 2 (o + n), only record 1 (h), or
  // both (h + n).
  EXPECT_EQ((std::vector<std::optional<std::string>>{o, o + n, h, h + n}),
            disk.powerCutStates("MAI"));
  disk.flushToDisk(1);
  EXPECT_EQ(std::vector<std::optional<std::string>>{h + n},
            disk.powerCutStates("MAI"));
  disk.closeAllFiles();
  // A file that was never made has one state, absent, which is not the same as empty.
  EXPECT_EQ(std::vector<std::optional<std::string>>{std::nullopt},
            disk.powerCutStates("JUNI"));
}

}  // namespace

namespace {

TEST(MemoryDiskette, AnAppendIsOnTheDiskWhenItReturns) {
  support::MemoryDiskette disk;
  disk.openRecordFile(3, "A:PROTOKOL", diskette::RecordAccess::kReadWrite);
  diskette::Record record;
  record.fill('r');
  disk.writeRecord(3, 1, record);
  disk.closeAllFiles();
  // Closing does not flush: the record just written may still be missing after a cut, hence two
  // states.
  EXPECT_EQ(2u, disk.powerCutStates("PROTOKOL").size());
  // Its sync takes along what was written to the file before.
  disk.appendToFile("A:PROTOKOL", "line\r\n");
  EXPECT_EQ(std::vector<std::optional<std::string>>{std::string(128, 'r') +
                                                    "line\r\n"},
            disk.powerCutStates("PROTOKOL"));
  disk.writeProtected = true;
  EXPECT_THROW(disk.appendToFile("A:PROTOKOL", "x"), base::DeviceError);
}

TEST(MemoryDiskette, APreparedFolderNamesTheNextDeletion) {
  support::MemoryDiskette disk;
  disk.setFile("MÄRZ", "m");
  const std::string folder = disk.prepareKeptFolder();
  // There is no MAI on this diskette, so the deletion throws after the folder was prepared.
  EXPECT_THROW(disk.deleteKeeping("A:MAI", {}), base::DeviceError);
  EXPECT_TRUE(disk.keptNames.empty());
  // Taken back by the failure: the deletion after it has a folder of its
  // own.
  disk.deleteKeeping("A:MÄRZ"_cp, {});
  ASSERT_EQ(1u, disk.keptNames.size());
  EXPECT_NE(folder, disk.keptNames[0]);
  // New contents tell this second deletion apart from the first, which kept "m".
  disk.setFile("MÄRZ", "n");
  const std::string next = disk.prepareKeptFolder();
  disk.deleteKeeping("A:MÄRZ"_cp, {});
  EXPECT_EQ(next, disk.keptNames.back());
  // Kept files are keyed by their CP437 name, where Ä is the byte 8E, though setFile was given
  // UTF-8.
  EXPECT_EQ("n", disk.kept.back().at("M\x8ERZ"));
}

}  // namespace
