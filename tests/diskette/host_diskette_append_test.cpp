// The host diskette's append, which the change log makes at every change
// of the books: one write and one sync, a private new file whose name
// lasts, the refusals of every other opening, and what a power cut in
// the middle of it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/device_error.h"
#include "diskette/host_diskette.h"
#include "support/diskette_checks.h"
#include "support/fault_host_calls.h"
#include "support/power_cut_check.h"
#include "support/staged_host_calls.h"
#include "support/temp_directory.h"

namespace {
namespace fs = std::filesystem;
using support::codeOf;
using Step = support::StagedHostCalls::Step;

// Drives HostDiskette's append against a real temporary directory. The fixture's disk_ works
// through host_, which logs the steps of a call and can make the next one of a kind fail, so tests
// clear the log before the append they measure. Results are read back past the disk, through root_
// and the file system. The power cut test does without the fixture: it records two appends with a
// FaultHostCalls and then judges the state each cut leaves.
class HostAppend : public testing::Test {
 protected:
  HostAppend() { fs::create_directory(drive_); }
  std::string drive() const { return drive_.string(); }
  // symlink_status looks at the entry itself, so a link would not pass off its target's mode as
  // its own.
  fs::perms mode(const std::string& name) const {
    return fs::symlink_status(drive_ / name).permissions() & fs::perms::all;
  }

  support::TempDirectory root_{"kassabuch-append"};
  fs::path drive_ = root_.path() / "A";
  support::StagedHostCalls host_;
  // Declared last because it needs drive_ and host_. It is built before the constructor's body
  // makes the directory.
  diskette::HostDiskette disk_{drive(), host_};
};

TEST_F(HostAppend, MakesAPrivateFileWhoseNameLastsThenAddsAtItsEnd) {
  ::umask(022);
  disk_.appendToFile("A:PROTOKOL", "first\r\n");
  EXPECT_EQ((std::vector<Step>{Step::kCreate, Step::kSyncDirectory,
                               Step::kWrite, Step::kSyncFile}),
            host_.log);
  // With a umask of 022 a file asked for with 0666 would come out as 0644, so 0600 shows that the
  // append asks for a private file itself.
  EXPECT_EQ(fs::perms(0600), mode("PROTOKOL"));

  host_.log.clear();
  disk_.appendToFile("A:PROTOKOL", "second\r\n");
  // One write and one sync: the cost of a log entry at every booking.
  EXPECT_EQ((std::vector<Step>{Step::kCreate, Step::kWrite, Step::kSyncFile}),
            host_.log);
  EXPECT_EQ("first\r\nsecond\r\n", root_.get("A/PROTOKOL"));

  // Nothing to add still makes the file.
  disk_.appendToFile("A:LEER", "");
  EXPECT_TRUE(fs::is_regular_file(drive_ / "LEER"));
  EXPECT_EQ(0u, fs::file_size(drive_ / "LEER"));
}

TEST_F(HostAppend, RefusesWhatIsNoPlainFileOfTheDrivesOwn) {
  root_.put("outside", "not the program's");
  // The hard link is a regular file by type, so the type alone cannot give it away.
  const std::vector<std::pair<const char*, std::function<void()>>> plants = {
      {"link",
       [&] {
         fs::create_symlink(root_.path() / "outside", drive_ / "PROTOKOL");
       }},
      {"dangling link",
       [&] {
         fs::create_symlink(root_.path() / "nowhere", drive_ / "PROTOKOL");
       }},
      {"directory", [&] { fs::create_directory(drive_ / "PROTOKOL"); }},
      {"FIFO", [&] { ::mkfifo((drive_ / "PROTOKOL").c_str(), 0600); }},
      {"hard link",
       [&] {
         fs::create_hard_link(root_.path() / "outside", drive_ / "PROTOKOL");
       }},
  };
  for (const auto& [what, plant] : plants) {
    SCOPED_TRACE(what);
    fs::remove_all(drive_);
    fs::create_directory(drive_);
    plant();
    auto before = fs::symlink_status(drive_ / "PROTOKOL").type();
    EXPECT_EQ(base::ErrorCode::kDamagedFile,
              codeOf([&] { disk_.appendToFile("A:PROTOKOL", "entry\r\n"); }));
    EXPECT_EQ(before, fs::symlink_status(drive_ / "PROTOKOL").type());
    EXPECT_EQ("not the program's", root_.get("outside"));
  }
  fs::remove_all(drive_);
  EXPECT_EQ(base::ErrorCode::kDriveNotReady,
            codeOf([&] { disk_.appendToFile("A:PROTOKOL", "x"); }));
  // The drive is still missing here, so the bad name is reported ahead of the drive.
  EXPECT_EQ(base::ErrorCode::kBadFileName,
            codeOf([&] { disk_.appendToFile("A:PRO:TOKOL", "x"); }));
}

TEST_F(HostAppend, TheHostsRefusalsAreTheDrivesErrors) {
  struct Case {
    Step step;
    int hostError;
    int code;
  };
  for (const Case& c :
       {Case{Step::kCreate, EROFS, 70}, Case{Step::kCreate, EACCES, 70},
        Case{Step::kWrite, ENOSPC, 61}, Case{Step::kSyncFile, EIO, 57}}) {
    SCOPED_TRACE(static_cast<int>(c.step));
    // Writes the file afresh without going through host_, since an earlier round may have left its
    // byte in it.
    root_.put("A/PROTOKOL", "old\r\n");
    host_.failNext(c.step, c.hostError);
    EXPECT_EQ(c.code, codeOf([&] { disk_.appendToFile("A:PROTOKOL", "n"); }));
  }
}

// Every cut of an append to a log on the disk leaves the log as it was
// with the first of the new bytes after it, never anything else; the
// torn-append rules leave a part of them.
TEST(HostAppendPowerCut, EveryCutLeavesTheLogWithAPrefixOfTheAppend) {
  support::TempDirectory root{"kassabuch-append-cut"};
  const std::string old = "1 old entry\r\n";
  const std::string added = "2 new entry that is long enough to tear\r\n";
  // Put there before the host starts recording, so the old log belongs to the state that every cut
  // starts from.
  root.put("PROTOKOL", old);
  support::FaultHostCalls host(root.path());
  diskette::HostDiskette disk(root.string(), host);
  disk.appendToFile("A:PROTOKOL", added);
  host.confirm("appended");
  disk.appendToFile("A:NEU", added);
  host.confirm("made");

  bool torn = false;
  support::expectEveryCutHolds(
      host, {support::PowerLoss::kStrictPosix, support::PowerLoss::kTornAppend},
      [&](const fs::path& state, const std::vector<std::string>& said) {
        auto has = [&said](const char* what) {
          return std::find(said.begin(), said.end(), what) != said.end();
        };
        std::optional<std::string> log = support::fileAt(state / "PROTOKOL");
        // The test for the old log comes first, so substr never starts past the end. With nothing
        // new on the disk the rest is empty, which is a prefix too.
        if (!log || !log->starts_with(old) ||
            !added.starts_with(log->substr(old.size()))) {
          return std::string("the log is not the old one and a prefix");
        }
        std::size_t got = log->size() - old.size();
        // A log of 33 bytes has 13 old ones and 20 of the 41 new, which counts as torn.
        torn = torn || (got > 0 && got < added.size());
        if (has("appended") && got != added.size()) {
          return std::string("the confirmed append is not whole");
        }
        std::optional<std::string> made = support::fileAt(state / "NEU");
        if (made && !added.starts_with(*made)) {
          return std::string("the new file holds other bytes");
        }
        // A missing file differs from added as well, so this also catches a confirmed file that is
        // gone.
        if (has("made") && made != added) {
          return std::string("the confirmed new file is not whole");
        }
        return std::string();
      });
  // Without a single torn state the prefix check would have proved nothing about partial appends.
  EXPECT_TRUE(torn);
}

}  // namespace
