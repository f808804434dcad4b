#include "support/fault_host_calls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace {
namespace fs = std::filesystem;
using support::PowerLoss;

// Every path below `root` with a file's bytes; a directory ends in "/".
std::map<std::string, std::string> treeOf(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string path = fs::relative(entry.path(), root).string();
    if (entry.is_directory()) {
      tree[path + "/"] = "";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      tree[path] = {std::istreambuf_iterator<char>(in), {}};
    }
  }
  return tree;
}

// One file saved over an old one, its last write never synced, then a
// folder and a file in it; the steps are numbered as the host counts them.
class FaultHost : public testing::Test {
 protected:
  void SetUp() override {
    root_.put("old", "old bytes");
    host_ = std::make_unique<support::FaultHostCalls>(root_.path());
    int dir = ::open(root_.string().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    int fd = host_->openAt(dir, "new", O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);                            // 1 create new
    ASSERT_EQ(3, host_->write(fd, "abc", 3));    // 2
    ASSERT_EQ(0, host_->syncFile(fd));           // 3
    ASSERT_EQ(5, host_->write(fd, "defgh", 5));  // 4 an append left unsynced
    ::close(fd);
    ASSERT_EQ(0, host_->renameAt(dir, "new", dir, "old"));  // 5
    host_->confirm("saved");
    ASSERT_EQ(0, host_->syncDirectory(dir));         // 6
    ASSERT_EQ(0, host_->mkdirAt(dir, "sub", 0700));  // 7
    std::string inside = root_.string() + "/sub/f";
    fd = host_->openAt(AT_FDCWD, inside.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);                        // 8 create sub/f
    ASSERT_EQ(1, host_->write(fd, "x", 1));  // 9
    ASSERT_EQ(0, host_->syncFile(fd));       // 10
    ::close(fd);
    int sub = ::open((root_.string() + "/sub").c_str(), O_RDONLY);
    ASSERT_EQ(0, host_->syncDirectory(sub));  // 11
    ::close(sub);
    ASSERT_EQ(0, host_->syncDirectory(dir));  // 12
    ::close(dir);
  }

  std::map<std::string, std::string> cutTree(std::size_t cut, PowerLoss rules) {
    support::TempDirectory state;
    host_->materialise(cut, rules, state.path());
    return treeOf(state.path());
  }

  support::TempDirectory root_;
  std::unique_ptr<support::FaultHostCalls> host_;
};

struct CutCase {
  std::size_t cut;
  PowerLoss rules;
  std::map<std::string, std::string> tree;
};

TEST_F(FaultHost, EachCutLeavesWhatItsRulesKeep) {
  using Tree = std::map<std::string, std::string>;
  const Tree before{{"old", "old bytes"}};
  const CutCase cases[] = {
      {0, PowerLoss::kStrictPosix, before},
      // A name lasts only with its directory, bytes only with their file.
      {3, PowerLoss::kStrictPosix, before},
      {5, PowerLoss::kStrictPosix, before},
      {6, PowerLoss::kStrictPosix, {{"old", "abc"}}},
      // A folder not synced in its parent takes what is in it along.
      {11, PowerLoss::kStrictPosix, {{"old", "abc"}}},
      {12,
       PowerLoss::kStrictPosix,
       {{"old", "abc"}, {"sub/", ""}, {"sub/f", "x"}}},
      // ext4 keeps every name up to the cut, an unsynced append nowhere,
      // and a renamed file whole.
      {1, PowerLoss::kExt4Ordered, {{"old", "old bytes"}, {"new", ""}}},
      {4, PowerLoss::kExt4Ordered, {{"old", "old bytes"}, {"new", "abc"}}},
      {5, PowerLoss::kExt4Ordered, {{"old", "abcdefgh"}}},
      {8,
       PowerLoss::kExt4Ordered,
       {{"old", "abcdefgh"}, {"sub/", ""}, {"sub/f", ""}}},
      {4, PowerLoss::kTornAppend, {{"old", "old bytes"}, {"new", "abcde"}}},
      {5, PowerLoss::kTornAppend, {{"old", "abcdefgh"}}},
  };
  EXPECT_EQ(12u, host_->steps());
  for (const CutCase& c : cases) {
    SCOPED_TRACE(std::string(support::powerLossName(c.rules)) + ", cut " +
                 std::to_string(c.cut));
    EXPECT_EQ(c.tree, cutTree(c.cut, c.rules));
  }
  EXPECT_EQ("rename new to old", host_->describe(5));
  EXPECT_EQ("create sub/f", host_->describe(8));
}

TEST_F(FaultHost, AConfirmationCountsUntilTheNextSync) {
  // Confirmed after the rename: a loss at any cut from the last sync
  // before it (step 3) on leaves a disk that must hold it.
  EXPECT_TRUE(host_->confirmedFor(2).empty());
  for (std::size_t cut : {3u, 4u, 5u, 12u}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(std::vector<std::string>{"saved"}, host_->confirmedFor(cut));
  }
}

TEST_F(FaultHost, AChangeBesideTheCallsIsTold) {
  EXPECT_EQ("", host_->divergence());
  root_.put("sub/g", "y");
  EXPECT_NE(std::string::npos, host_->divergence().find("sub/g"));
}

}  // namespace
