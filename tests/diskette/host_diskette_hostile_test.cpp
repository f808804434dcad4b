// The host diskette against what it finds on a drive that it did not
// write, or that another program uses: links, foreign entries, planted or
// leftover temporary files, a second program, the kernel's directories.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "base/cp437.h"
#include "base/device_error.h"
#include "diskette/commit_record.h"
#include "diskette/host_diskette.h"
#include "support/diskette_checks.h"
#include "support/staged_host_calls.h"
#include "support/temp_directory.h"

namespace {
namespace fs = std::filesystem;
using support::codeOf;
using support::filled;
using namespace base::literals;
using diskette::HostDiskette;
using diskette::Record;
using diskette::RecordAccess;
using Step = support::StagedHostCalls::Step;

class HostileDrive : public testing::Test {
 public:
  HostileDrive() {
    fs::create_directory(drive_);
    root_.put("outside", "not the program's");
  }
  std::string drive() const { return drive_.string(); }
  void put(const std::string& name, const std::string& bytes) {
    root_.put("A/" + name, bytes);
  }
  std::string get(const std::string& name) { return root_.get("A/" + name); }
  std::string outside() { return root_.get("outside"); }
  fs::path outsidePath() const { return root_.path() / "outside"; }
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(drive_)) {
      names.insert(e.path().filename().string());
    }
    return names;
  }
  fs::perms mode(const std::string& name) const {
    return fs::symlink_status(drive_ / name).permissions() & fs::perms::all;
  }

  support::TempDirectory root_{"kassabuch-hostile"};
  fs::path drive_ = root_.path() / "A";
};

// The error a diskette operation ends in: its code and the file it names.
struct Failure {
  int code = 0;
  std::string fileName;
  bool operator==(const Failure&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Failure& f) {
  return out << f.code << " " << f.fileName;
}

Failure failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const base::DeviceError& error) {
    return {error.code(), error.fileName()};
  }
  return {};
}

// Every way the program opens a file of the drive, for the month MÄRZ.
struct Opening {
  const char* what;
  std::function<void(HostDiskette&)> open;
};
const Opening kOpenings[] = {
    {"journal entry",
     [](HostDiskette& d) {
       d.openRecordFile(1, "A:MÄRZ"_cp, RecordAccess::kReadWrite);
       d.writeRecord(1, 1, filled('x'));
     }},
    {"listing",
     [](HostDiskette& d) {
       d.openRecordFile(1, "A:MÄRZ"_cp, RecordAccess::kReadOnly);
     }},
    {"report",
     [](HostDiskette& d) {
       d.openRecordFile(1, "A:MÄRZ"_cp, RecordAccess::kReadExisting);
     }},
    {"continuation",
     [](HostDiskette& d) { d.saveRecords("A:MÄRZ"_cp, {filled('x')}); }},
    {"sequential output",
     [](HostDiskette& d) {
       d.openSequential(2, 'O', "A:MÄRZ"_cp);
       d.writeTextLine(2, "x");
       d.closeFile(2);
     }},
    {"sequential input",
     [](HostDiskette& d) { d.openSequential(2, 'I', "A:MÄRZ"_cp); }},
};

// What stands where the month file should be.
struct Foreign {
  const char* what;
  std::function<void(HostileDrive&)> plant;
};

TEST_F(HostileDrive, LinksAndOtherEntriesAreDamagedFilesLeftAsTheyAre) {
  const Foreign kForeign[] = {
      {"link to a file outside",
       [](HostileDrive& t) {
         fs::create_symlink(t.outsidePath(), t.drive_ / "MÄRZ");
       }},
      {"dangling link",
       [](HostileDrive& t) {
         fs::create_symlink(t.root_.path() / "nowhere", t.drive_ / "MÄRZ");
       }},
      {"directory",
       [](HostileDrive& t) { fs::create_directory(t.drive_ / "MÄRZ"); }},
      {"FIFO",
       [](HostileDrive& t) { ::mkfifo((t.drive_ / "MÄRZ").c_str(), 0600); }},
  };
  for (const Foreign& foreign : kForeign) {
    for (const Opening& opening : kOpenings) {
      SCOPED_TRACE(std::string(foreign.what) + " by " + opening.what);
      fs::remove_all(drive_);
      fs::create_directory(drive_);
      foreign.plant(*this);
      auto before = fs::symlink_status(drive_ / "MÄRZ").type();
      HostDiskette disk(drive());
      EXPECT_EQ((Failure{102, std::string("MÄRZ"_cp)}),
                failureOf([&] { opening.open(disk); }));
      disk.abandonAllFiles();
      EXPECT_EQ(before, fs::symlink_status(drive_ / "MÄRZ").type());
      EXPECT_EQ(std::set<std::string>{"MÄRZ"}, entries());
      EXPECT_EQ("not the program's", outside());
    }
  }
}

// A hard link is a second name of the same file: written in place, the
// month would change the file outside too. Read, or replaced by a rename,
// nothing outside changes.
TEST_F(HostileDrive, HardLinkedMonthIsNotWrittenInPlace) {
  root_.put("outside", std::string(128, 'o'));
  fs::create_hard_link(outsidePath(), drive_ / "MÄRZ");
  HostDiskette disk(drive());
  EXPECT_EQ((Failure{102, std::string("MÄRZ"_cp)}), failureOf([&] {
              disk.openRecordFile(1, "A:MÄRZ"_cp, RecordAccess::kReadWrite);
            }));
  disk.openRecordFile(1, "A:MÄRZ"_cp, RecordAccess::kReadOnly);
  disk.closeAllFiles();
  disk.saveRecords("A:MÄRZ"_cp, {filled('n')});
  EXPECT_EQ(std::string(128, 'o'), outside());
  EXPECT_EQ(std::string(128, 'n'), get("MÄRZ"));
}

// A link planted where a save's temporary file used to be named (the
// fixed ".NAME.kbtmp") was written through and its target's mode changed.
TEST_F(HostileDrive, PlantedTemporaryLinksAreNeverWrittenThrough) {
  ::chmod(outsidePath().c_str(), 0644);
  put("KURZ", "old\r\n");
  ::chmod((drive_ / "KURZ").c_str(), 0640);
  fs::create_hard_link(outsidePath(), drive_ / ".KURZ.kbtmp");
  fs::create_symlink(outsidePath(), drive_ / ".MÄRZ.kbtmp");
  HostDiskette disk(drive());
  disk.openSequential(1, 'O', "A:KURZ");
  disk.writeTextLine(1, "new");
  disk.closeFile(1);
  disk.saveRecords("A:MÄRZ"_cp, {filled('m')});
  EXPECT_EQ("not the program's", outside());
  EXPECT_EQ(fs::perms(0644),
            fs::status(outsidePath()).permissions() & fs::perms::all);
  EXPECT_EQ("new\r\n", get("KURZ"));
  EXPECT_EQ(fs::perms(0640), mode("KURZ"));
  // The planted names went with the saves, as leftovers do.
  EXPECT_EQ((std::set<std::string>{"KURZ", "MÄRZ"}), entries());
}

TEST_F(HostileDrive, LeftoversOfACutOffSaveGoWithTheNextSaveOfThatFile) {
  put("KURZ", "old\r\n");
  put(".KURZ.k3x9q2ab.kbtmp", "cut off");
  put(".KURZ.kbtmp", "cut off by an earlier version");
  put(".AUFTEIL.z8z8z8z8.kbtmp", "another file's");
  put(".KURZER.kbtmp", "another file's");
  HostDiskette disk(drive());
  disk.openSequential(1, 'O', "A:KURZ");
  disk.writeTextLine(1, "new");
  disk.closeFile(1);
  EXPECT_EQ((std::set<std::string>{"KURZ", ".AUFTEIL.z8z8z8z8.kbtmp",
                                   ".KURZER.kbtmp"}),
            entries());
}

// A link or a directory under the commit record's name is nobody's
// record, though the link leads to a whole one: readers and writers leave
// it as it is, and a save of two files, which needs the name, is refused
// as a damaged file with both old files kept.
TEST_F(HostileDrive, ARecordNameThatIsNoPlainFileIsNoRecord) {
  const diskette::CommitRecord planted{{{"AUFTEIL", "planted\r\n"}}};
  root_.put("outside", planted.encode());
  const Foreign kForeign[] = {
      {"link to a whole record",
       [](HostileDrive& t) {
         fs::create_symlink(t.outsidePath(), t.drive_ / "KOSTEN.NEU");
       }},
      {"directory",
       [](HostileDrive& t) { fs::create_directory(t.drive_ / "KOSTEN.NEU"); }},
  };
  for (const Foreign& foreign : kForeign) {
    SCOPED_TRACE(foreign.what);
    fs::remove_all(drive_);
    fs::create_directory(drive_);
    put("AUFTEIL", "old\r\n");
    foreign.plant(*this);
    auto before = fs::symlink_status(drive_ / "KOSTEN.NEU").type();
    HostDiskette disk(drive());
    disk.openSequential(1, 'I', "A:AUFTEIL");
    EXPECT_EQ("old", disk.readTextLine(1));
    disk.closeAllFiles();
    disk.saveRecords("A:MAI", {});
    EXPECT_EQ((Failure{102, "KOSTEN.NEU"}), failureOf([&] {
                disk.openSequential(2, 'O', "A:AUFTEIL");
                disk.openSequential(3, 'O', "A:KURZ");
                disk.closeTogether({2, 3});
              }));
    EXPECT_EQ(before, fs::symlink_status(drive_ / "KOSTEN.NEU").type());
    EXPECT_EQ((std::set<std::string>{"AUFTEIL", "KOSTEN.NEU", "MAI"}),
              entries());
    EXPECT_EQ("old\r\n", get("AUFTEIL"));
    EXPECT_EQ(planted.encode(), outside());
  }
}

TEST_F(HostileDrive, NewFilesArePrivateAndSavedFilesKeepTheirMode) {
  put("AUFTEIL", "old\r\n");
  ::chmod((drive_ / "AUFTEIL").c_str(), 0664);
  ::umask(022);
  HostDiskette disk(drive());
  disk.openRecordFile(1, "A:APRIL", RecordAccess::kReadWrite);
  disk.openSequential(2, 'O', "A:KURZ");
  disk.openSequential(3, 'O', "A:AUFTEIL");
  disk.closeAllFiles();
  disk.saveRecords("A:MAI", {});
  EXPECT_EQ(fs::perms(0600), mode("APRIL"));
  EXPECT_EQ(fs::perms(0600), mode("KURZ"));
  EXPECT_EQ(fs::perms(0600), mode("MAI"));
  EXPECT_EQ(fs::perms(0664), mode("AUFTEIL"));
}

// A month file created for a booking was never synced into its directory:
// after a power cut the file, and the booking in it, could be gone.
TEST_F(HostileDrive, ANewFileIsSyncedIntoItsDirectory) {
  support::StagedHostCalls host;
  HostDiskette disk(drive(), host);
  disk.openRecordFile(1, "A:APRIL", RecordAccess::kReadWrite);
  EXPECT_EQ((std::vector<Step>{Step::kCreate, Step::kSyncDirectory}), host.log);
  disk.closeAllFiles();
  host.log.clear();
  disk.openRecordFile(1, "A:APRIL", RecordAccess::kReadWrite);
  EXPECT_EQ(std::vector<Step>{Step::kCreate}, host.log);
  disk.closeAllFiles();
  host.log.clear();
  disk.saveRecords("A:MAI", {filled('m')});
  ASSERT_FALSE(host.log.empty());
  auto rename = std::find(host.log.begin(), host.log.end(), Step::kRename);
  ASSERT_NE(host.log.end(), rename);
  EXPECT_EQ(Step::kSyncDirectory, *std::next(rename));
}

TEST_F(HostileDrive, KernelDirectoriesAreNoDiskette) {
  for (const char* path : {"/proc", "/sys"}) {
    SCOPED_TRACE(path);
    if (!fs::is_directory(path)) continue;
    HostDiskette disk(path);
    EXPECT_EQ(71, failureOf([&] {
                    disk.openRecordFile(1, "A:MÄRZ"_cp,
                                        RecordAccess::kReadWrite);
                  }).code);
    EXPECT_EQ(71,
              failureOf([&] { disk.openSequential(1, 'I', "A:KURZ"); }).code);
  }
}

// Two programs started on /proc: the first locked it, so the second ended
// at once as if the drive were in use, though neither could ever use it.
TEST_F(HostileDrive, KernelDirectoriesAreNeverHeld) {
  if (!fs::is_directory("/proc")) GTEST_SKIP() << "no /proc here";
  HostDiskette first("/proc");
  HostDiskette second("/proc");
  EXPECT_TRUE(first.holdDrive());
  EXPECT_TRUE(second.holdDrive());
  EXPECT_EQ(71,
            failureOf([&] { second.openSequential(1, 'I', "A:KURZ"); }).code);
}

// The lock was taken once at start on the directory there then; a drive
// that came later, or another diskette moved into place, was not locked,
// and a second program booked into the same month.
struct LaterDrive {
  const char* what;
  std::function<void(HostileDrive&)> before;  // while the first one waits
  std::function<void(HostileDrive&)> change;
};

TEST_F(HostileDrive, TheLockHoldsWhicheverDirectoryIsUsed) {
  const LaterDrive kCases[] = {
      {"drive missing at start",
       [](HostileDrive& t) { fs::remove_all(t.drive_); },
       [](HostileDrive& t) { fs::create_directory(t.drive_); }},
      {"another diskette moved into place", [](HostileDrive&) {},
       [](HostileDrive& t) {
         fs::rename(t.drive_, t.root_.path() / "full");
         fs::create_directory(t.drive_);
       }},
  };
  for (const LaterDrive& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_.path() / "full");
    fs::remove_all(drive_);
    fs::create_directory(drive_);
    c.before(*this);
    HostDiskette first(drive());
    ASSERT_TRUE(first.holdDrive());
    c.change(*this);
    // The second program finds the new directory free and takes it.
    HostDiskette second(drive());
    ASSERT_TRUE(second.holdDrive());
    second.openRecordFile(1, "A:MÄRZ"_cp, RecordAccess::kReadWrite);
    second.writeRecord(1, 1, filled('2'));
    second.closeAllFiles();
    // The first one, using the drive again, is refused and touches nothing.
    for (const Opening& opening : kOpenings) {
      SCOPED_TRACE(opening.what);
      EXPECT_EQ(103, failureOf([&] { opening.open(first); }).code);
      first.abandonAllFiles();
    }
    EXPECT_EQ(103, failureOf([&] { first.deleteFile("A:MÄRZ"_cp); }).code);
    EXPECT_EQ(std::string(128, '2'), get("MÄRZ"));
    EXPECT_EQ(std::set<std::string>{"MÄRZ"}, entries());
    // A third program finds the drive held.
    HostDiskette third(drive());
    EXPECT_FALSE(third.holdDrive());
  }
}

TEST_F(HostileDrive, TheLockMovesOnWithTheDiskette) {
  HostDiskette first(drive());
  ASSERT_TRUE(first.holdDrive());
  first.openSequential(1, 'O', "A:KURZ");
  first.closeFile(1);
  // The full diskette goes aside, a fresh one comes; the program uses it.
  fs::rename(drive_, root_.path() / "full");
  fs::create_directory(drive_);
  first.resetDiskette();
  first.openSequential(1, 'O', "A:KURZ");
  first.closeFile(1);
  HostDiskette onFresh(drive());
  EXPECT_FALSE(onFresh.holdDrive());
  HostDiskette onFull((root_.path() / "full").string());
  EXPECT_TRUE(onFull.holdDrive());
}

}  // namespace

namespace {

// A deleted month was destroyed; books must be kept for years.
class KeptDeletion : public HostileDrive {
 protected:
  KeptDeletion() {
    put("MÄRZ", std::string(256, 'm'));
    put("AUFZÄHL", " 1 \r\n");
    put("KURZ", "BÜRO\r\n");
    disk_.keepDeletedFilesIn(kept_.string(), [this] { return now_; });
  }
  void deleteMarch() {
    disk_.deleteKeeping("A:MÄRZ"_cp, {"A:AUFZÄHL"_cp, "A:AUFTEIL", "A:KURZ"});
  }
  std::string keptFile(const std::string& folder, const std::string& name) {
    return root_.get("data/kassabuch/deleted/" + folder + "/" + name);
  }
  std::set<std::string> keptIn(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(kept_ / folder)) {
      names.insert(e.path().filename().string());
    }
    return names;
  }

  fs::path kept_ = root_.path() / "data" / "kassabuch" / "deleted";
  base::LocalTime now_{2026, 3, 31, 17, 5, 9};
  support::StagedHostCalls host_;
  HostDiskette disk_{drive(), host_};
};

TEST_F(KeptDeletion, MovesTheMonthIntoAFolderOfItsTimeWithTheCostCentres) {
  deleteMarch();
  const std::string folder = "2026-03-31_17-05-09";
  EXPECT_EQ((std::set<std::string>{"AUFZÄHL", "KURZ"}), entries());
  EXPECT_EQ((std::set<std::string>{"MÄRZ", "AUFZÄHL", "KURZ"}), keptIn(folder));
  EXPECT_EQ(std::string(256, 'm'), keptFile(folder, "MÄRZ"));
  EXPECT_EQ(" 1 \r\n", keptFile(folder, "AUFZÄHL"));
  EXPECT_EQ(fs::perms(0700), fs::status(kept_).permissions() & fs::perms::all);
  EXPECT_EQ(fs::perms(0700),
            fs::status(kept_ / folder).permissions() & fs::perms::all);
  EXPECT_EQ(fs::perms(0600),
            fs::status(kept_ / folder / "KURZ").permissions() & fs::perms::all);

  // The month again, within the same second: a folder of its own.
  put("MÄRZ", std::string(128, 'n'));
  deleteMarch();
  EXPECT_EQ(std::string(128, 'n'), keptFile(folder + "_2", "MÄRZ"));
  EXPECT_EQ(53, failureOf([&] { deleteMarch(); }).code);
}

TEST_F(KeptDeletion, ADriveOnAnotherFileSystemGetsTheMonthCopied) {
  host_.failNext(Step::kRename, EXDEV);
  deleteMarch();
  EXPECT_EQ((std::set<std::string>{"AUFZÄHL", "KURZ"}), entries());
  EXPECT_EQ(std::string(256, 'm'), keptFile("2026-03-31_17-05-09", "MÄRZ"));
  // The copy made under a hidden name until it was whole left none.
  EXPECT_EQ((std::set<std::string>{"MÄRZ", "AUFZÄHL", "KURZ"}),
            keptIn("2026-03-31_17-05-09"));
}

// Journal entry writes over what lies beyond a month's counted bookings;
// the file is kept first as it is then, written records and a part record
// at the end included, and stays on the drive. The copy and the folder's
// entry for it are on the disk before entry goes on.
TEST_F(KeptDeletion, AKeptCopyIsTheFileAsItIsAndLeavesItOnTheDrive) {
  put("MÄRZ", std::string(300, 'm'));
  disk_.openRecordFile(1, "A:MÄRZ"_cp, RecordAccess::kReadWrite);
  disk_.writeRecord(1, 1, filled('h'));
  host_.log.clear();
  disk_.keepCopy("A:MÄRZ"_cp);
  const std::string asItWas = std::string(128, 'h') + std::string(172, 'm');
  EXPECT_EQ(asItWas, keptFile("2026-03-31_17-05-09", "MÄRZ"));
  EXPECT_EQ((std::set<std::string>{"MÄRZ"}), keptIn("2026-03-31_17-05-09"));
  auto synced = std::find(host_.log.begin(), host_.log.end(), Step::kSyncFile);
  ASSERT_NE(host_.log.end(), synced);
  EXPECT_NE(host_.log.end(),
            std::find(synced, host_.log.end(), Step::kSyncDirectory));
  disk_.writeRecord(1, 3, filled('n'));
  disk_.closeAllFiles();
  EXPECT_EQ(
      std::string(128, 'h') + std::string(128, 'm') + std::string(128, 'n'),
      get("MÄRZ"));
  EXPECT_EQ(53, failureOf([&] { disk_.keepCopy("A:MAI"); }).code);

  // A copy that fails leaves no folder behind; a drive that keeps
  // nothing makes none.
  host_.failNext(Step::kWrite, ENOSPC);
  EXPECT_EQ(61, failureOf([&] { disk_.keepCopy("A:MÄRZ"_cp); }).code);
  HostDiskette keepsNothing(drive());
  keepsNothing.keepCopy("A:MÄRZ"_cp);
  EXPECT_EQ((std::set<std::string>{"2026-03-31_17-05-09"}), [this] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(kept_)) {
      names.insert(e.path().filename().string());
    }
    return names;
  }());
}

TEST_F(KeptDeletion, AFailedDeletionKeepsTheMonthOnTheDriveAndNoFolder) {
  for (Step step : {Step::kRename, Step::kWrite, Step::kMakeDirectory,
                    Step::kSyncDirectory}) {
    SCOPED_TRACE(static_cast<int>(step));
    host_.failNext(step, EROFS);
    EXPECT_EQ(70, failureOf([&] { deleteMarch(); }).code);
    EXPECT_EQ(std::string(256, 'm'), get("MÄRZ"));
    EXPECT_TRUE(!fs::exists(kept_) || fs::is_empty(kept_));
  }
}

// The change log names a deletion's folder before the month leaves.
TEST_F(KeptDeletion, APreparedFolderIsTheOneTheNextDeletionKeepsIn) {
  const std::string folder = disk_.prepareKeptFolder();
  EXPECT_EQ("2026-03-31_17-05-09", folder);
  EXPECT_TRUE(fs::is_directory(kept_ / folder));
  // A second later, still the folder named.
  now_.second = 10;
  deleteMarch();
  EXPECT_EQ((std::set<std::string>{"MÄRZ", "AUFZÄHL", "KURZ"}), keptIn(folder));
  EXPECT_FALSE(fs::exists(kept_ / "2026-03-31_17-05-10"));

  // Used once: the next deletion makes its own.
  put("MÄRZ", std::string(128, 'n'));
  deleteMarch();
  EXPECT_EQ(std::string(128, 'n'), keptFile("2026-03-31_17-05-10", "MÄRZ"));

  HostDiskette keepsNothing(drive());
  EXPECT_EQ("", keepsNothing.prepareKeptFolder());
}

TEST_F(KeptDeletion, AFailedDeletionTakesThePreparedFolderBack) {
  // A cost centre's copy refused, the month's move refused.
  for (Step step : {Step::kWrite, Step::kRename}) {
    SCOPED_TRACE(static_cast<int>(step));
    const std::string folder = disk_.prepareKeptFolder();
    host_.failNext(step, EROFS);
    EXPECT_EQ(70, failureOf([&] { deleteMarch(); }).code);
    EXPECT_EQ(std::string(256, 'm'), get("MÄRZ"));
    EXPECT_FALSE(fs::exists(kept_ / folder));
  }
  // A month that is not there.
  const std::string folder = disk_.prepareKeptFolder();
  EXPECT_EQ(53, failureOf([&] { disk_.deleteKeeping("A:MAI", {}); }).code);
  EXPECT_FALSE(fs::exists(kept_ / folder));
  // Prepared twice, the first goes.
  const std::string first = disk_.prepareKeptFolder();
  now_.second = 11;
  const std::string second = disk_.prepareKeptFolder();
  EXPECT_FALSE(fs::exists(kept_ / first));
  deleteMarch();
  EXPECT_EQ(std::string(256, 'm'), keptFile(second, "MÄRZ"));
}

}  // namespace
