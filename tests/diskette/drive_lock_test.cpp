#include "diskette/drive_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_directory.h"

namespace {
namespace fs = std::filesystem;

// An open directory, as the host diskette holds one for an operation. Two
// opens are two open file descriptions, and flock refuses the second one's
// lock as it refuses another program's.
class OpenDirectory {
 public:
  explicit OpenDirectory(const fs::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~OpenDirectory() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct Drives {
  support::TempDirectory root{"kassabuch-lock"};
  fs::path first = root.path() / "first";
  fs::path second = root.path() / "second";
  Drives() {
    fs::create_directory(first);
    fs::create_directory(second);
  }
};

bool holdOn(diskette::DriveLock& lock, const fs::path& directory) {
  OpenDirectory open(directory);
  return lock.holdOn(open.fd());
}

TEST(DriveLock, OneProgramAtATimeHoldsTheDrive) {
  Drives drives;
  auto mine = std::make_unique<diskette::DriveLock>();
  diskette::DriveLock other;
  EXPECT_FALSE(mine->holdsAny());
  ASSERT_TRUE(holdOn(*mine, drives.first));
  EXPECT_TRUE(mine->holdsAny());
  // The lock stays after the operation's descriptor is closed, and holding
  // the same directory again is no conflict with itself.
  EXPECT_TRUE(holdOn(*mine, drives.first));
  EXPECT_FALSE(holdOn(other, drives.first));
  EXPECT_FALSE(other.holdsAny());
  mine.reset();
  EXPECT_TRUE(holdOn(other, drives.first));
  // Nothing was written onto the diskette for the lock.
  EXPECT_TRUE(fs::is_empty(drives.first));
}

TEST(DriveLock, FollowsTheDirectoryInUseAndLetsTheOldOneGo) {
  Drives drives;
  diskette::DriveLock mine;
  diskette::DriveLock other;
  ASSERT_TRUE(holdOn(mine, drives.first));
  ASSERT_TRUE(holdOn(mine, drives.second));
  EXPECT_FALSE(holdOn(other, drives.second));
  EXPECT_TRUE(holdOn(other, drives.first));
}

TEST(DriveLock, RefusedDirectoryLeavesTheHeldOneHeld) {
  Drives drives;
  diskette::DriveLock mine;
  diskette::DriveLock other;
  diskette::DriveLock third;
  ASSERT_TRUE(holdOn(mine, drives.first));
  ASSERT_TRUE(holdOn(other, drives.second));
  EXPECT_FALSE(holdOn(mine, drives.second));
  EXPECT_FALSE(holdOn(third, drives.first));
}

}  // namespace
