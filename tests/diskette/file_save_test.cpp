// FileSave on its own, where HostDiskette's tests cannot reach it: a save
// that goes without being put in place, and one moved over another. The
// order of its steps and a failure at each are in host_diskette_test.
#include "diskette/file_save.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_directory.h"

namespace {
namespace fs = std::filesystem;
using diskette::Fd;
using diskette::FileSave;

class FileSaveTest : public testing::Test {
 protected:
  FileSave begin(const std::string& name) {
    Fd directory(::open(drive_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::optional<std::string> entry;
    if (fs::exists(drive_ / name)) entry = name;
    return FileSave::begin(diskette::systemHostCalls(), std::move(directory),
                           entry, name);
  }
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(drive_)) {
      names.insert(e.path().filename().string());
    }
    return names;
  }

  support::TempDirectory root_{"kassabuch-save"};
  fs::path drive_ = root_.path();
};

TEST_F(FileSaveTest, ASaveThatGoesUnplacedLeavesOnlyTheOldFile) {
  root_.put("KURZ", "old\r\n");
  {
    FileSave save = begin("KURZ");
    save.append(std::string(100000, 'x'));  // a block already written
    EXPECT_EQ(2u, entries().size());
  }
  EXPECT_EQ(std::set<std::string>{"KURZ"}, entries());
  EXPECT_EQ("old\r\n", root_.get("KURZ"));
}

TEST_F(FileSaveTest, ASaveMovedOverAnotherGivesThatOneUp) {
  root_.put("KURZ", "old\r\n");
  root_.put("AUFTEIL", "old heading\r\n");
  FileSave kept = begin("KURZ");
  FileSave given = begin("AUFTEIL");
  given = std::move(kept);
  // AUFTEIL's temporary file went with its save; KURZ's is the one left.
  std::set<std::string> names = entries();
  EXPECT_EQ(3u, names.size());
  EXPECT_EQ(
      1, std::count_if(names.begin(), names.end(), [](const std::string& name) {
        return name.starts_with(".KURZ.");
      }));
  given.append("new\r\n");
  std::vector<FileSave> saves;
  saves.push_back(std::move(given));
  FileSave::commit(std::move(saves));
  EXPECT_EQ((std::set<std::string>{"AUFTEIL", "KURZ"}), entries());
  EXPECT_EQ("new\r\n", root_.get("KURZ"));
  EXPECT_EQ("old heading\r\n", root_.get("AUFTEIL"));
}

}  // namespace
