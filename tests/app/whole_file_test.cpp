/*
 * Writes and reads files in a temporary directory and checks what is left on disk: contents,
 * permission bits, links and the number of directory entries. The counts show whether a write left
 * a second file beside the target. Failures are told apart by their errno.
 */
#include "app/whole_file.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_directory.h"

namespace {
namespace fs = std::filesystem;

mode_t modeOf(const fs::path& path) {
  struct stat status;
  // A failed stat gives 0, which equals none of the modes expected below, so a missing file fails
  // the comparison.
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
}

TEST(WholeFile, ReplacesTheOldFileLeavingNothingBeside) {
  support::TempDirectory dir;
  dir.put("settings", "old");
  std::string path = (dir.path() / "settings").string();
  ASSERT_TRUE(app::writeWholeFile(path, "new", app::FileMode::kPrivate).ok());
  EXPECT_EQ("new", dir.get("settings"));
  EXPECT_EQ(0600u, modeOf(path));

  // Pins the umask so that the shared mode does not hang on the environment: 022 takes the write
  // bit from group and others, hence 0644.
  mode_t mask = umask(022);
  ASSERT_TRUE(app::writeWholeFile((dir.path() / "out.pdf").string(), "%PDF",
                                  app::FileMode::kShared)
                  .ok());
  umask(mask);
  EXPECT_EQ(0644u, modeOf(dir.path() / "out.pdf"));
  EXPECT_EQ(2, std::distance(fs::directory_iterator(dir.path()), {}));
}

TEST(WholeFile, UnfinishedFileLeavesTheOldOneAsItWas) {
  support::TempDirectory dir;
  dir.put("export.csv", "earlier export");
  {
    // Nothing finishes this file: the scope ends after a partial write, and the old export must
    // survive that.
    app::ReplacingFile file((dir.path() / "export.csv").string(),
                            app::FileMode::kShared);
    file.write("half of the");
  }
  EXPECT_EQ("earlier export", dir.get("export.csv"));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.path()), {}));

  app::Status nowhere = app::writeWholeFile((dir.path() / "no/such").string(),
                                            "x", app::FileMode::kShared);
  EXPECT_EQ(ENOENT, nowhere.errorNumber());
  EXPECT_EQ("No such file or directory", nowhere.message());
}

TEST(WholeFile, LinkKeepsPointingAtTheNewFile) {
  support::TempDirectory dir;
  dir.put("real", "old");
  fs::create_symlink(dir.path() / "real", dir.path() / "link");
  ASSERT_TRUE(app::writeWholeFile((dir.path() / "link").string(), "new",
                                  app::FileMode::kPrivate)
                  .ok());
  // Replacing the path itself would turn the link into a regular file and leave "old" in real.
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link"));
  EXPECT_EQ("new", dir.get("real"));
}

TEST(WholeFile, DeviceIsWrittenIntoNeverReplaced) {
  ASSERT_TRUE(
      app::writeWholeFile("/dev/null", "bytes", app::FileMode::kShared).ok());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(WholeFile, ReadsAllOrSaysWhyNot) {
  support::TempDirectory dir;
  std::string big(200'000, 'x');
  dir.put("spool.prn", big);
  std::string path = (dir.path() / "spool.prn").string();
  app::Outcome<std::string> bytes = app::readWholeFile(path);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(big, *bytes);
  // The second argument is a size limit: 200,000 bytes against 1000 is an error, not a shortened
  // text.
  EXPECT_EQ(EFBIG, app::readWholeFile(path, 1000).status().errorNumber());
  EXPECT_EQ(ENOENT, app::readWholeFile(path + ".gone").status().errorNumber());
  EXPECT_EQ(EISDIR, app::readWholeFile(dir.string()).status().errorNumber());
}

}  // namespace
