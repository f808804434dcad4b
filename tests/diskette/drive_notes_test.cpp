// The notes a drive keeps beside the diskette: what both drives promise,
// then how the host diskette puts them on the disk.
#include "diskette/drive_notes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "base/device_error.h"
#include "diskette/host_diskette.h"
#include "support/diskette_checks.h"
#include "support/memory_diskette.h"
#include "support/staged_host_calls.h"
#include "support/temp_directory.h"

namespace {
namespace fs = std::filesystem;
using support::codeOf;
using Step = support::StagedHostCalls::Step;

// Runs one set of typed tests over two drives, HostDrive on a real temporary directory and
// MemoryDrive in memory, so that both are held to the same behaviour. The typed suite lists and
// swaps the diskette's files through drive and reaches the notes through disk(). Several HostNotes
// tests then hand a StagedHostCalls to HostDiskette, to read back the order of its steps or to
// make a chosen one fail, and look into the notes folder itself. There keepNotesIn has to come
// before the first write, since without a folder a note is dropped.
const std::string kBytes("line 1\nM\x8ERZ\0\x1A", 13);

// A folder that is not there gives an empty set, where directory_iterator would throw. A set also
// keeps comparisons free of the order in which the host lists the entries.
std::set<std::string> entriesOf(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Members are built in the order written: directory needs root, and disk needs directory. The
// directory itself is made only in the constructor's body, after disk has been given its path.
struct HostDrive {
  support::TempDirectory root{"kassabuch-notes"};
  fs::path directory = root.path() / "A";
  diskette::HostDiskette disk{directory.string()};

  HostDrive() {
    fs::create_directory(directory);
    // The notes folder lies beside the drive directory, so a note that landed on the diskette by
    // mistake would show in driveFiles().
    disk.keepNotesIn((root.path() / "data" / "notes").string());
  }
  std::set<std::string> driveFiles() { return entriesOf(directory); }
  // Puts an empty directory at the old path, so disk keeps its path but finds another diskette
  // there.
  void changeDiskette() {
    fs::rename(directory, root.path() / "full");
    fs::create_directory(directory);
  }
};

struct MemoryDrive {
  support::MemoryDiskette disk;

  std::set<std::string> driveFiles() {
    std::set<std::string> names;
    for (const auto& [name, bytes] : disk.files) names.insert(name);
    return names;
  }
  void changeDiskette() {
    disk.files.clear();
    disk.resetDiskette();
  }
};

template <typename Drive>
class DriveNotesContract : public testing::Test {
 protected:
  Drive drive;
  diskette::DataDiskette& disk() { return drive.disk; }
};

using Drives = testing::Types<HostDrive, MemoryDrive>;
TYPED_TEST_SUITE(DriveNotesContract, Drives);

TYPED_TEST(DriveNotesContract, ANoteStaysWhenTheDisketteIsChanged) {
  auto& disk = this->disk();
  EXPECT_EQ(std::nullopt, disk.readNote("diskette-change-03"));
  disk.writeNote("diskette-change-03", kBytes);
  EXPECT_TRUE(this->drive.driveFiles().empty());
  this->drive.changeDiskette();
  // The zero byte would end kBytes after 11 characters, which is why its length of 13 is given.
  // Comparing all 13 shows that the newline, the zero and the bytes 0x8E and 0x1A come back
  // unchanged.
  EXPECT_EQ(kBytes, disk.readNote("diskette-change-03"));
  EXPECT_EQ(std::nullopt, disk.readNote("diskette-change-04"));

  // An empty note is still a note: it reads as "", while nullopt means that there is none.
  disk.writeNote("diskette-change-03", "");
  EXPECT_EQ("", disk.readNote("diskette-change-03"));
  disk.removeNote("diskette-change-03");
  EXPECT_EQ(std::nullopt, disk.readNote("diskette-change-03"));
  // Gone already: nothing to do.
  disk.removeNote("diskette-change-03");
  EXPECT_TRUE(this->drive.driveFiles().empty());
}

TYPED_TEST(DriveNotesContract, ANoteNameIsLettersDigitsAndDashes) {
  auto& disk = this->disk();
  // The last name fails by its length alone: 26 letters and 7 digits make 33 characters. The name
  // accepted below has 6 + 26 = 32, so the two mark the limit from both sides.
  for (const char* name : {"", ".hidden", "a/b", "a.b", "../x", "M\x8ERZ",
                           "a b", "abcdefghijklmnopqrstuvwxyz0123456"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(64, codeOf([&] { disk.writeNote(name, "x"); }));
    // Reading and removing check the name too, so a bad one is an error and not just a missing
    // note.
    EXPECT_EQ(64, codeOf([&] { disk.readNote(name); }));
    EXPECT_EQ(64, codeOf([&] { disk.removeNote(name); }));
  }
  disk.writeNote("Az-09-abcdefghijklmnopqrstuvwxyz", "x");
  EXPECT_EQ("x", disk.readNote("Az-09-abcdefghijklmnopqrstuvwxyz"));
}

class HostNotes : public testing::Test {
 protected:
  support::TempDirectory root{"kassabuch-notes"};
  fs::path drive = root.path() / "A";
  fs::path folder = root.path() / "data" / "kassabuch" / "notes";
  support::StagedHostCalls host;

  void SetUp() override { fs::create_directory(drive); }
};

TEST_F(HostNotes, WithoutAFolderNoNoteIsKept) {
  diskette::HostDiskette disk(drive.string(), host);
  disk.writeNote("diskette-change-03", kBytes);
  EXPECT_EQ(std::nullopt, disk.readNote("diskette-change-03"));
  disk.removeNote("diskette-change-03");
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(std::set<std::string>{"A"}, entriesOf(root.path()));
}

TEST_F(HostNotes, ANoteAndEveryFolderMadeForItAreOnTheDiskWhenWritten) {
  // The folder and its parent are made, each synced into the folder
  // above, before the note goes through a synced temporary file.
  diskette::HostDiskette disk(drive.string(), host);
  disk.keepNotesIn(folder.string());
  disk.writeNote("diskette-change-03", kBytes);
  // None of data, kassabuch and notes exists yet, hence three directory syncs before the create.
  // The file is synced before the rename so that the final name never stands for bytes not yet on
  // the disk, and the last sync makes the rename itself last.
  EXPECT_EQ(
      (std::vector<Step>{Step::kSyncDirectory, Step::kSyncDirectory,
                         Step::kSyncDirectory, Step::kCreate, Step::kWrite,
                         Step::kSyncFile, Step::kRename, Step::kSyncDirectory}),
      host.log);
  std::set<std::string> notes = entriesOf(folder);
  ASSERT_EQ(1u, notes.size());
  const std::string entry = *notes.begin();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(0, entry.rfind("diskette-change-03.", 0)) << entry;
  EXPECT_EQ(std::string("diskette-change-03.").size() + 16, entry.size());
  EXPECT_EQ(kBytes, root.get("data/kassabuch/notes/" + entry));
  struct stat st;
  ASSERT_EQ(0, ::stat((folder / entry).c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 07777);
  ASSERT_EQ(0, ::stat(folder.c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 07777);
  EXPECT_TRUE(entriesOf(drive).empty());

  host.log.clear();
  disk.removeNote("diskette-change-03");
  // Without the directory sync a power cut could bring the removed note back.
  EXPECT_EQ((std::vector<Step>{Step::kRemove, Step::kSyncDirectory}), host.log);
  EXPECT_TRUE(entriesOf(folder).empty());
}

TEST_F(HostNotes, AFailedWriteLeavesOneWholeNoteAndNoTemporaryFile) {
  diskette::HostDiskette disk(drive.string(), host);
  disk.keepNotesIn(folder.string());
  // This write also makes the folders, so the kSyncDirectory that fails in the loop is the one
  // after the rename.
  disk.writeNote("diskette-change-03", "old");
  const std::set<std::string> notes = entriesOf(folder);
  for (Step step : {Step::kCreate, Step::kWrite, Step::kSyncFile, Step::kRename,
                    Step::kSyncDirectory}) {
    SCOPED_TRACE(static_cast<int>(step));
    disk.writeNote("diskette-change-03", "old");
    // Set only after "old" is written again, or that write would run into the failure.
    host.failNext(step, ENOSPC);
    // A full disk beside the drive is no full diskette.
    EXPECT_EQ(57, codeOf([&] { disk.writeNote("diskette-change-03", "new"); }));
    // Until the rename the entry still holds the old note. When the last sync fails the rename is
    // already done, so "new" is read although the write reported an error.
    EXPECT_EQ(step == Step::kSyncDirectory ? "new" : "old",
              disk.readNote("diskette-change-03"));
    EXPECT_EQ(notes, entriesOf(folder));
  }
}

TEST_F(HostNotes, ACutOffWritesLeftoverGoesWithTheNextWrite) {
  diskette::HostDiskette disk(drive.string(), host);
  disk.keepNotesIn(folder.string());
  disk.writeNote("diskette-change-03", "old");
  const std::set<std::string> notes = entriesOf(folder);
  const std::string leftover = "." + *notes.begin() + ".abcdefgh.kbtmp";
  root.put("data/kassabuch/notes/" + leftover, "half");
  disk.writeNote("diskette-change-03", "new");
  EXPECT_EQ(notes, entriesOf(folder));
  EXPECT_EQ("new", disk.readNote("diskette-change-03"));
}

TEST_F(HostNotes, TwoDrivesNeverSeeEachOthersNotes) {
  fs::create_directory(root.path() / "B");
  diskette::HostDiskette a(drive.string());
  diskette::HostDiskette b((root.path() / "B").string());
  // Both drives share one folder and one note name, so only the rest of the entry's name can keep
  // their notes apart.
  a.keepNotesIn(folder.string());
  b.keepNotesIn(folder.string());
  a.writeNote("diskette-change-03", "of A");
  EXPECT_EQ(std::nullopt, b.readNote("diskette-change-03"));
  b.writeNote("diskette-change-03", "of B");
  b.removeNote("diskette-change-03");
  EXPECT_EQ("of A", a.readNote("diskette-change-03"));
}

TEST_F(HostNotes, ALinkInTheNotesPlaceIsNotFollowed) {
  diskette::HostDiskette disk(drive.string());
  disk.keepNotesIn(folder.string());
  disk.writeNote("diskette-change-03", "old");
  // The note is the folder's only entry, so its full name can be taken from the listing.
  const fs::path note = folder / *entriesOf(folder).begin();
  fs::remove(note);
  root.put("secret", "not a note");
  fs::create_symlink(root.path() / "secret", note);
  EXPECT_EQ(57, codeOf([&] { disk.readNote("diskette-change-03"); }));
  // Writing puts a note of its own in the link's place.
  disk.writeNote("diskette-change-03", "new");
  EXPECT_EQ("new", disk.readNote("diskette-change-03"));
  EXPECT_EQ("not a note", root.get("secret"));
}

}  // namespace
