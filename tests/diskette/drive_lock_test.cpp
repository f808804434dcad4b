#include "diskette/drive_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_directory.h"

namespace {
namespace fs = std::filesystem;

// Whether a second process is refused the lock on `directory` now.
bool refusedToAnotherProcess(const std::string& directory) {
  pid_t child = ::fork();
  if (child == 0) {
    bool refused = diskette::DriveLock::acquire(directory) == nullptr;
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(DriveLock, OneProgramAtATimeHoldsTheDrive) {
  support::TempDirectory drive;
  auto lock = diskette::DriveLock::acquire(drive.string());
  ASSERT_NE(nullptr, lock);
  EXPECT_TRUE(refusedToAnotherProcess(drive.string()));
  lock.reset();
  EXPECT_FALSE(refusedToAnotherProcess(drive.string()));
  // Nothing was written onto the diskette for the lock.
  EXPECT_TRUE(fs::is_empty(drive.path()));
}

TEST(DriveLock, MissingDriveGivesALockThatHoldsNothing) {
  support::TempDirectory root;
  EXPECT_NE(nullptr,
            diskette::DriveLock::acquire((root.path() / "none").string()));
}

}  // namespace
