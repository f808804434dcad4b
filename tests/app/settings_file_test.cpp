/*
 * Loading and storing a settings file is checked here against real files in a temporary directory.
 * Before each test the fixture makes a fresh root and derives the places from a faked environment
 * whose home and data directories lie below that root. The tests hand those places and a notice
 * stream to loadSettings or storePasswordHash, then compare the outcome, the notices and what is
 * on disk. Some change the year or the program path in the places first, because the code under
 * test takes both from there.
 */
#include "app/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "app/password_hash.h"

namespace {
namespace fs = std::filesystem;

// The lambda keeps its own copy of the map, so the result stays valid after the argument is gone.
// A name that is not in the map gives nullopt, which differs from a variable set to the empty
// string.
app::Environment fakeEnvironment(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// gtest builds a new fixture object for each test, so a test may change places_ without affecting
// the next one.
class SettingsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kb-settings-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    root_ = pattern;
    // XDG_CONFIG_HOME is left out on purpose of the fallback: the settings file then lies below
    // root_/home/.config, while the drive and the spool file go below root_/data.
    places_ = *app::deliveredPlaces(fakeEnvironment(
        {{"HOME", root_ + "/home"}, {"XDG_DATA_HOME", root_ + "/data"}}));
  }
  void TearDown() override { fs::remove_all(root_); }

  // A file that cannot be opened reads as "", so comparing with the expected text fails instead of
  // the helper.
  std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string root_;
  app::SettingsPlaces places_;
};

TEST_F(SettingsFileTest, MissingFileIsCreatedOnceWithDriveAndSpool) {
  std::ostringstream notices;
  // With a fixed umask of 022 a folder made without an explicit mode would come out as 0755 and
  // fail the checks below; under a caller's umask of 077 it would pass by chance. The old mask is
  // put back before the first ASSERT, which may leave the test, so later tests don't inherit this
  // one. The local variable hides the function, hence the :: in the calls.
  mode_t umask = ::umask(022);
  app::Outcome<app::LoadedSettings> first =
      app::loadSettings(places_.settingsFile, places_, notices);
  ::umask(umask);
  ASSERT_TRUE(first.ok()) << first.status().message();
  EXPECT_TRUE(first->created);
  EXPECT_EQ(root_ + "/data/kassabuch/A", first->settings.driveA);
  EXPECT_TRUE(fs::is_directory(first->settings.driveA));
  // The books are private: the drive and the folders made for it were
  // made 0755 by the umask before.
  for (const std::string& folder :
       {first->settings.driveA, root_ + "/data/kassabuch"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(fs::perms(0700), fs::status(folder).permissions());
  }
  struct stat spool;
  ASSERT_EQ(0, ::stat(first->settings.printer.c_str(), &spool));
  // st_mode also carries the file type, so only the permission bits are compared: 0100600 & 0777
  // is 0600.
  EXPECT_EQ(0600u, spool.st_mode & 0777);
  EXPECT_TRUE(fs::is_regular_file(first->settings.printer));
  EXPECT_TRUE(app::verifyPassword(first->settings.passwordHash,
                                  app::kDeliveredPassword));
  EXPECT_NE(std::string::npos, notices.str().find(places_.settingsFile));
  // The notice said "the delivered one (see the README)" and left the
  // user to look the password up.
  EXPECT_NE(std::string::npos,
            notices.str().find("the password is the delivered one, 12345; "
                               "change it with: kassabuch --set-password\n"))
      << notices.str();

  struct stat info;
  ASSERT_EQ(0, stat(places_.settingsFile.c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  std::string text = read(places_.settingsFile);
  EXPECT_NE(std::string::npos, text.find("drive_a = " + root_));
  // The notice names the plain password, but the file must not contain it.
  EXPECT_EQ(std::string::npos, text.find("12345"));

  std::ostringstream again;
  app::Outcome<app::LoadedSettings> second =
      app::loadSettings(places_.settingsFile, places_, again);
  ASSERT_TRUE(second.ok());
  // A second start finds the file, so it has nothing to announce and must read back the settings
  // that the first one returned.
  EXPECT_EQ("", again.str());
  EXPECT_FALSE(second->created);
  EXPECT_EQ(first->settings, second->settings);
}

TEST_F(SettingsFileTest, FirstStartWritesTheYearThatAFileWithoutItMeans) {
  // The places give the current year; a fixed one shows where it comes
  // from.
  places_.currentYear = 2031;
  std::ostringstream notices;
  app::Outcome<app::LoadedSettings> first =
      app::loadSettings(places_.settingsFile, places_, notices);
  ASSERT_TRUE(first.ok()) << first.status().message();
  EXPECT_EQ(2031, first->settings.booksYear);
  std::string text = read(places_.settingsFile);
  // The newline in front ties the key to the start of a line, so a commented "# books_year = 2031"
  // would not match.
  EXPECT_NE(std::string::npos, text.find("\nbooks_year = 2031\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\nvat_rates = 10 20 32\n")) << text;

  // A year later the file still says which year its drive holds.
  places_.currentYear = 2032;
  app::Outcome<app::LoadedSettings> later =
      app::loadSettings(places_.settingsFile, places_, notices);
  ASSERT_TRUE(later.ok());
  EXPECT_EQ(2031, later->settings.booksYear);

  // A file of before the setting leaves it unset: the year of each run.
  std::ofstream(places_.settingsFile) << "drive_a = " << root_ << "/A\n";
  app::Outcome<app::LoadedSettings> old =
      app::loadSettings(places_.settingsFile, places_, notices);
  ASSERT_TRUE(old.ok());
  // 0 stands for a year that is not set. booksYearOf then falls back to the year passed in, so 0
  // with 2032 gives 2032, whereas the 2031 written above would win over it.
  EXPECT_EQ(0, old->settings.booksYear);
  EXPECT_EQ(2032, app::booksYearOf(old->settings, places_.currentYear));
}

TEST_F(SettingsFileTest, DriveIsCreatedOnlyWithTheSettings) {
  std::ostringstream notices;
  ASSERT_TRUE(app::loadSettings(places_.settingsFile, places_, notices).ok());
  // Only the drive goes; the settings file stays. The next load must succeed without making the
  // folder again, or a missing drive would quietly come back as an empty one.
  fs::remove_all(places_.delivered.driveA);
  EXPECT_TRUE(app::loadSettings(places_.settingsFile, places_, notices).ok());
  EXPECT_FALSE(fs::exists(places_.delivered.driveA));
}

TEST_F(SettingsFileTest, UnreadableOrWrongFileTouchesNothing) {
  std::ostringstream notices;
  // The root is a directory, so it exists but cannot be read as a file. This must be reported as
  // an error and not be treated as a missing file, which could lead to a first start.
  app::Outcome<app::LoadedSettings> directory =
      app::loadSettings(root_, places_, notices);
  EXPECT_EQ("cannot read settings " + root_ + ": Is a directory",
            directory.status().message());
  EXPECT_EQ(app::kExitWrongUse, directory.status().exitStatus());

  std::string path = root_ + "/settings";
  std::ofstream(path) << "drive_a = /a\nfont = big\n";
  app::Outcome<app::LoadedSettings> wrong =
      app::loadSettings(path, places_, notices);
  EXPECT_EQ("settings " + path + ", line 2: unknown key \"font\"",
            wrong.status().message());
  // Storing a hash checks the existing file too: it fails with the same message as the load and
  // leaves the file byte for byte as it was.
  app::Status stored =
      app::storePasswordHash(path, places_, "$argon2id$x", notices);
  EXPECT_EQ(wrong.status().message(), stored.message());
  EXPECT_EQ(app::kExitWrongUse, stored.exitStatus());
  EXPECT_EQ("drive_a = /a\nfont = big\n", read(path));
  // A first start would have made the data folder, so its absence shows that neither call began
  // one.
  EXPECT_FALSE(fs::exists(root_ + "/data"));
  EXPECT_EQ("", notices.str());
}

TEST_F(SettingsFileTest, StoredHashKeepsOtherLinesAndMode) {
  std::string path = root_ + "/settings";
  std::ofstream(path) << "# mine\nprinter = /dev/null\n";
  std::ostringstream notices;
  std::string hash = *app::hashPassword("54321");
  ASSERT_TRUE(app::storePasswordHash(path, places_, hash, notices).ok());
  EXPECT_EQ("# mine\nprinter = /dev/null\npassword_hash = " + hash + "\n",
            read(path));
  struct stat info;
  ASSERT_EQ(0, stat(path.c_str(), &info));
  // The stream above creates the file with 0666 less the umask, for example 0644 under 022. The
  // 0600 must then come from storing the hash.
  EXPECT_EQ(0600u, info.st_mode & 0777);
  app::Outcome<app::LoadedSettings> loaded =
      app::loadSettings(path, places_, notices);
  ASSERT_TRUE(loaded.ok());
  EXPECT_TRUE(app::verifyPassword(loaded->settings.passwordHash, "54321"));
  // The file has no drive_a line, so the delivered value fills the gap.
  EXPECT_EQ(places_.delivered.driveA, loaded->settings.driveA);
}

TEST_F(SettingsFileTest, FileWithoutHashTakesTheDeliveredPassword) {
  std::string path = root_ + "/settings";
  std::ofstream(path) << "pause_count_us = 0\n";
  std::ostringstream notices;
  app::Outcome<app::LoadedSettings> loaded =
      app::loadSettings(path, places_, notices);
  ASSERT_TRUE(loaded.ok()) << loaded.status().message();
  EXPECT_TRUE(app::verifyPassword(loaded->settings.passwordHash, "12345"));
  // The delivered pause is 500, so 0 shows that a zero in the file counts as a value and not as
  // unset.
  EXPECT_EQ(0, loaded->settings.pauseCountUs);
}

// Every path below `root`, so that a test can say nothing was made.
std::vector<std::string> treeOf(const std::string& root) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    paths.push_back(entry.path().string());
  }
  // The directory iterator gives no fixed order. Without sorting, two listings of the same tree
  // could compare as different.
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST_F(SettingsFileTest, MissingFileElsewhereIsRefusedAndNothingMade) {
  std::ostringstream notices;
  std::vector<std::string> before = treeOf(root_);
  // The folder is spelled with one s, so this is not the default path in places_.settingsFile.
  // Only a missing file at the default path is created by a load.
  std::string typo = root_ + "/home/.config/kasabuch/settings";
  app::Outcome<app::LoadedSettings> loaded =
      app::loadSettings(typo, places_, notices);
  EXPECT_EQ("the settings file " + typo +
                " does not exist; nothing was created (make it with: "
                "kassabuch --config " +
                typo + " --set-password)",
            loaded.status().message());
  // Run from outside PATH, the command names the program as it can be
  // run, a blank in a path quoted.
  places_.program = "/opt/kasse 2/kassabuch";
  EXPECT_NE(std::string::npos,
            app::loadSettings(typo, places_, notices)
                .status()
                .message()
                .find("(make it with: '/opt/kasse 2/kassabuch' --config " +
                      typo + " --set-password)"));
  // The listing holds names only, so it shows that neither refused load added or removed a path;
  // it would not show changed contents.
  EXPECT_EQ(before, treeOf(root_));
  EXPECT_EQ("", notices.str());

  // --set-password still makes the file it is given.
  ASSERT_TRUE(app::storePasswordHash(typo, places_, *app::hashPassword("54321"),
                                     notices)
                  .ok());
  // None of the folders above this file existed, so storing the hash has to make them as well.
  EXPECT_TRUE(fs::is_regular_file(typo));
}

// The first start and a broken hash tell the command that sets the
// password; "kassabuch" was not on PATH after scripts/run, and another
// settings file than the default one needs --config.
TEST_F(SettingsFileTest, MessagesNameTheCommandAsItCanBeRun) {
  places_.program = "/srv/build/kassabuch";
  std::ostringstream notices;
  ASSERT_TRUE(app::loadSettings(places_.settingsFile, places_, notices).ok());
  EXPECT_NE(std::string::npos,
            notices.str().find("change it with: /srv/build/kassabuch "
                               "--set-password\n"))
      << notices.str();

  std::string other = root_ + "/other";
  std::ofstream(other) << "password_hash = 12345\n";
  // This overwrites the sound file from the first start, so both paths now hold the same broken
  // hash and differ only in whether the command needs --config.
  std::ofstream(places_.settingsFile) << "password_hash = 12345\n";
  // Both pairs must have the same type for the list to be deduced. The first command is therefore
  // wrapped in std::string; a bare literal would make it a pair with a const char*.
  for (const auto& [path, command] :
       {std::pair{places_.settingsFile,
                  std::string("/srv/build/kassabuch --set-password")},
        std::pair{other, "/srv/build/kassabuch --config " + other +
                             " --set-password"}}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(
        "settings " + path +
            ", line 1: password_hash is not an Argon2 hash (set it with " +
            command + ")",
        app::loadSettings(path, places_, notices).status().message());
  }
}

TEST_F(SettingsFileTest, TildeInTheFileIsTheHomeOfTheEnvironment) {
  std::string path = root_ + "/settings";
  std::ofstream(path) << "drive_a = ~/Kasse/A\nprinter = pdf:~/Belege\n";
  std::ostringstream notices;
  app::Outcome<app::LoadedSettings> loaded =
      app::loadSettings(path, places_, notices);
  ASSERT_TRUE(loaded.ok()) << loaded.status().message();
  // The home is root_/home from the faked environment, not that of the user running the tests. In
  // the printer value the tilde is replaced after the "pdf:" prefix, which stays.
  EXPECT_EQ(root_ + "/home/Kasse/A", loaded->settings.driveA);
  EXPECT_EQ("pdf:" + root_ + "/home/Belege", loaded->settings.printer);
  // The file keeps what the user wrote.
  EXPECT_EQ("drive_a = ~/Kasse/A\nprinter = pdf:~/Belege\n", read(path));
}

}  // namespace
