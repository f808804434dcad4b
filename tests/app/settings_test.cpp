#include "app/settings.h"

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

app::Environment fakeEnvironment(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(SettingsPlaces, XdgDirectoriesOrHome) {
  auto xdg = app::deliveredPlaces(fakeEnvironment({{"HOME", "/home/k"},
                                                   {"XDG_CONFIG_HOME", "/c"},
                                                   {"XDG_DATA_HOME", "/d"}}));
  ASSERT_TRUE(xdg);
  EXPECT_EQ("/c/kassabuch/settings", xdg->settingsFile);
  EXPECT_EQ("/d/kassabuch/A", xdg->delivered.driveA);
  EXPECT_EQ("/d/kassabuch/LPT1.prn", xdg->delivered.printer);
  EXPECT_EQ("/d/kassabuch/deleted", xdg->deletedMonths);
  EXPECT_EQ(500, xdg->delivered.pauseCountUs);

  // Empty or relative XDG values do not count.
  auto home = app::deliveredPlaces(fakeEnvironment({{"HOME", "/home/k"},
                                                    {"XDG_CONFIG_HOME", ""},
                                                    {"XDG_DATA_HOME", "rel"}}));
  ASSERT_TRUE(home);
  EXPECT_EQ("/home/k/.config/kassabuch/settings", home->settingsFile);
  EXPECT_EQ("/home/k/.local/share/kassabuch/A", home->delivered.driveA);
}

const app::Settings kDelivered{"/d/A", "/d/LPT1.prn", 500, ""};
#define KB_HASH                                            \
  "$argon2id$v=19$m=19456,t=2,p=1$/LJIEL6+9byAWJBtl4v3jw$" \
  "Jz6p8jIboM+fFTA5CcegIVTruxvuh1winhp6RPRW2iY"

struct ParseCase {
  const char* name;
  const char* text;
  const char* error;  // "" when sound
  app::Settings expected;
};

class SettingsParse : public testing::TestWithParam<ParseCase> {};

TEST_P(SettingsParse, ValuesOrTheLineThatIsWrong) {
  app::ParsedSettings parsed = app::parseSettings(GetParam().text, kDelivered);
  EXPECT_EQ(GetParam().error, parsed.error);
  if (parsed.error.empty()) {
    EXPECT_EQ(GetParam().expected, parsed.settings);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsParse,
    testing::Values(
        ParseCase{"EmptyTakesDelivered", "", "", kDelivered},
        ParseCase{"CommentsAndBlanks",
                  "# top\n\n  drive_a =  /x/A  # the drive\r\n"
                  "pause_count_us=0\n",
                  "",
                  {"/x/A", "/d/LPT1.prn", 0, ""}},
        ParseCase{"HashInsideValueStays",
                  "printer = |lp -d kasse#2\ndrive_a = /srv/k#1\n",
                  "",
                  {"/srv/k#1", "|lp -d kasse#2", 500, ""}},
        ParseCase{"HashKey",
                  "password_hash = " KB_HASH "\n",
                  "",
                  {"/d/A", "/d/LPT1.prn", 500, KB_HASH}},
        ParseCase{"QuotedValuesAreTakenExactly",
                  "drive_a = \"/home/k/daten #1\"  # a comment\n"
                  "printer = \" |lp \\\"x\\\" \\\\ \\x01\\t\"\n",
                  "",
                  {"/home/k/daten #1", " |lp \"x\" \\ \x01\t", 500, ""}},
        ParseCase{"UnclosedQuoteNamesLine", "\ndrive_a = \"/home/k/daten #1\n",
                  "line 2: the quoted value of drive_a is not closed, or has "
                  "text after its closing quote or a backslash not followed "
                  "by \\ \" n t or xHH",
                  kDelivered},
        ParseCase{"TextAfterTheClosingQuoteNamesLine", "drive_a = \"/a\" b\n",
                  "line 1: the quoted value of drive_a is not closed, or has "
                  "text after its closing quote or a backslash not followed "
                  "by \\ \" n t or xHH",
                  kDelivered},
        // An escape sequence in a key went to the terminal as it was.
        ParseCase{"ControlBytesOfAKeyAreEscaped", "\x1b[2Jcolour\x9b = 3\n",
                  "line 1: unknown key \"\\x1b[2Jcolour\\x9b\"", kDelivered},
        ParseCase{"TruncatedHashIsRefused",
                  "password_hash = $argon2id$v=19$m=19456,t=2,p=1$abc\n",
                  "line 1: password_hash is not an Argon2 hash (set it with "
                  "kassabuch --set-password)",
                  kDelivered},
        ParseCase{"UnknownKeyNamesLine", "# x\ndrive_a = /a\ncolour = 3\n",
                  "line 3: unknown key \"colour\"", kDelivered},
        ParseCase{"LineWithoutEquals", "drive_a /a\n",
                  "line 1: expected \"key = value\"", kDelivered},
        ParseCase{"EmptyPrinter", "printer =\n", "line 1: printer is empty",
                  kDelivered},
        ParseCase{"PauseNotANumber", "pause_count_us = 5ms\n",
                  "line 1: pause_count_us must be a whole number from 0 to "
                  "1000000",
                  kDelivered},
        ParseCase{"NegativePause", "pause_count_us = -1\n",
                  "line 1: pause_count_us must be a whole number from 0 to "
                  "1000000",
                  kDelivered},
        ParseCase{"PlainPasswordIsNoHash", "\npassword_hash = 12345\n",
                  "line 2: password_hash is not an Argon2 hash (set it with "
                  "kassabuch --set-password)",
                  kDelivered}),
    [](const auto& info) { return std::string(info.param.name); });

// A data home like "daten #1" was written unquoted by the first start and
// read back as "daten" and a comment: the next start used another drive.
TEST(SettingsText, ReadsBackAsTheSameSettings) {
  const app::Settings cases[] = {
      {"/a b/A", "|lp -o raw", 0, KB_HASH},
      {"/home/k/daten #1/kassabuch/A", "/home/k/daten #1/LPT1.prn", 7, KB_HASH},
      {" /lead", "trail\t", 1, KB_HASH},
      {"\"/q\"", "|lp \\ # x", 2, KB_HASH},
      {"/a\nb", "#start", 3, KB_HASH},
  };
  for (const app::Settings& settings : cases) {
    SCOPED_TRACE(settings.driveA);
    app::ParsedSettings parsed =
        app::parseSettings(app::settingsText(settings), kDelivered);
    EXPECT_EQ("", parsed.error);
    EXPECT_EQ(settings, parsed.settings);
  }
  // Plain paths stay unquoted, as people write them.
  EXPECT_NE(std::string::npos, app::settingsText({"/srv/k#1", "|lp", 0, ""})
                                   .find("drive_a = /srv/k#1\n"));
}

TEST(SettingsText, NewHashReplacesOldKeepingEveryOtherLine) {
  EXPECT_EQ("# mine\ndrive_a = /a\npassword_hash = NEW\nprinter = /p\n",
            app::withPasswordHash("# mine\ndrive_a = /a\n"
                                  "password_hash = OLD\nprinter = /p\n"
                                  " password_hash=OLDER\n",
                                  "NEW"));
  EXPECT_EQ("drive_a = /a\npassword_hash = NEW\n",
            app::withPasswordHash("drive_a = /a", "NEW"));
}

class SettingsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kb-settings-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    root_ = pattern;
    places_ = *app::deliveredPlaces(fakeEnvironment(
        {{"HOME", root_ + "/home"}, {"XDG_DATA_HOME", root_ + "/data"}}));
  }
  void TearDown() override { fs::remove_all(root_); }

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
  mode_t umask = ::umask(022);
  app::LoadedSettings first =
      app::loadSettings(places_.settingsFile, places_, notices);
  ::umask(umask);
  ASSERT_EQ("", first.error);
  EXPECT_EQ(root_ + "/data/kassabuch/A", first.settings.driveA);
  EXPECT_TRUE(fs::is_directory(first.settings.driveA));
  // The books are private: the drive and the folders made for it were
  // made 0755 by the umask before.
  for (const std::string& folder :
       {first.settings.driveA, root_ + "/data/kassabuch"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(fs::perms(0700), fs::status(folder).permissions());
  }
  struct stat spool;
  ASSERT_EQ(0, ::stat(first.settings.printer.c_str(), &spool));
  EXPECT_EQ(0600u, spool.st_mode & 0777);
  EXPECT_TRUE(fs::is_regular_file(first.settings.printer));
  EXPECT_TRUE(app::verifyPassword(first.settings.passwordHash,
                                  app::kDeliveredPassword));
  EXPECT_NE(std::string::npos, notices.str().find(places_.settingsFile));
  EXPECT_EQ(std::string::npos, notices.str().find("12345"));

  struct stat info;
  ASSERT_EQ(0, stat(places_.settingsFile.c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  std::string text = read(places_.settingsFile);
  EXPECT_NE(std::string::npos, text.find("drive_a = " + root_));
  EXPECT_EQ(std::string::npos, text.find("12345"));

  std::ostringstream again;
  app::LoadedSettings second =
      app::loadSettings(places_.settingsFile, places_, again);
  EXPECT_EQ("", again.str());
  EXPECT_EQ(first.settings, second.settings);
}

TEST_F(SettingsFileTest, DriveIsCreatedOnlyWithTheSettings) {
  std::ostringstream notices;
  app::loadSettings(places_.settingsFile, places_, notices);
  fs::remove_all(places_.delivered.driveA);
  app::loadSettings(places_.settingsFile, places_, notices);
  EXPECT_FALSE(fs::exists(places_.delivered.driveA));
}

TEST_F(SettingsFileTest, UnreadableOrWrongFileTouchesNothing) {
  std::ostringstream notices;
  app::LoadedSettings directory = app::loadSettings(root_, places_, notices);
  EXPECT_NE(std::string::npos, directory.error.find("cannot read settings"));

  std::string path = root_ + "/settings";
  std::ofstream(path) << "drive_a = /a\nfont = big\n";
  app::LoadedSettings wrong = app::loadSettings(path, places_, notices);
  EXPECT_EQ("settings " + path + ", line 2: unknown key \"font\"", wrong.error);
  EXPECT_NE("", app::storePasswordHash(path, places_, "$argon2id$x", notices));
  EXPECT_EQ("drive_a = /a\nfont = big\n", read(path));
  EXPECT_FALSE(fs::exists(root_ + "/data"));
  EXPECT_EQ("", notices.str());
}

TEST_F(SettingsFileTest, StoredHashKeepsOtherLinesAndMode) {
  std::string path = root_ + "/settings";
  std::ofstream(path) << "# mine\nprinter = /dev/null\n";
  std::ostringstream notices;
  std::string hash = app::hashPassword("54321");
  ASSERT_EQ("", app::storePasswordHash(path, places_, hash, notices));
  EXPECT_EQ("# mine\nprinter = /dev/null\npassword_hash = " + hash + "\n",
            read(path));
  struct stat info;
  ASSERT_EQ(0, stat(path.c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  app::LoadedSettings loaded = app::loadSettings(path, places_, notices);
  EXPECT_TRUE(app::verifyPassword(loaded.settings.passwordHash, "54321"));
  EXPECT_EQ(places_.delivered.driveA, loaded.settings.driveA);
}

TEST_F(SettingsFileTest, FileWithoutHashTakesTheDeliveredPassword) {
  std::string path = root_ + "/settings";
  std::ofstream(path) << "pause_count_us = 0\n";
  std::ostringstream notices;
  app::LoadedSettings loaded = app::loadSettings(path, places_, notices);
  ASSERT_EQ("", loaded.error);
  EXPECT_TRUE(app::verifyPassword(loaded.settings.passwordHash, "12345"));
  EXPECT_EQ(0, loaded.settings.pauseCountUs);
}

// Every path below `root`, so that a test can say nothing was made.
std::vector<std::string> treeOf(const std::string& root) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST_F(SettingsFileTest, MissingFileElsewhereIsRefusedAndNothingMade) {
  std::ostringstream notices;
  std::vector<std::string> before = treeOf(root_);
  std::string typo = root_ + "/home/.config/kasabuch/settings";
  app::LoadedSettings loaded = app::loadSettings(typo, places_, notices);
  EXPECT_EQ("the settings file " + typo +
                " does not exist; nothing was created (make it with: "
                "kassabuch --config " +
                typo + " --set-password)",
            loaded.error);
  EXPECT_EQ(before, treeOf(root_));
  EXPECT_EQ("", notices.str());

  // --set-password still makes the file it is given.
  ASSERT_EQ("", app::storePasswordHash(typo, places_,
                                       app::hashPassword("54321"), notices));
  EXPECT_TRUE(fs::is_regular_file(typo));
}

TEST(SettingsHome, LeadingTildeIsTheHomeDirectory) {
  struct HomeCase {
    const char* driveA;
    const char* printer;
    const char* expectedDrive;
    const char* expectedPrinter;
  };
  const HomeCase cases[] = {
      {"~/kasse/A", "~/LPT1.prn", "/home/k/kasse/A", "/home/k/LPT1.prn"},
      {"/srv/A", "pdf:~/pdf", "/srv/A", "pdf:/home/k/pdf"},
      {"~", "|lp -d x ~/y", "~", "|lp -d x ~/y"},
      {"~other/A", "/dev/usb/lp0", "~other/A", "/dev/usb/lp0"},
      {"A/~/x", "pdf:/p/~/q", "A/~/x", "pdf:/p/~/q"},
  };
  for (const HomeCase& c : cases) {
    SCOPED_TRACE(c.driveA);
    app::Settings settings{c.driveA, c.printer, 500, ""};
    app::Settings expanded = app::withHomeExpanded(settings, "/home/k");
    EXPECT_EQ(c.expectedDrive, expanded.driveA);
    EXPECT_EQ(c.expectedPrinter, expanded.printer);
  }
}

TEST_F(SettingsFileTest, TildeInTheFileIsTheHomeOfTheEnvironment) {
  std::string path = root_ + "/settings";
  std::ofstream(path) << "drive_a = ~/Kasse/A\nprinter = pdf:~/Belege\n";
  std::ostringstream notices;
  app::LoadedSettings loaded = app::loadSettings(path, places_, notices);
  ASSERT_EQ("", loaded.error);
  EXPECT_EQ(root_ + "/home/Kasse/A", loaded.settings.driveA);
  EXPECT_EQ("pdf:" + root_ + "/home/Belege", loaded.settings.printer);
  // The file keeps what the user wrote.
  EXPECT_EQ("drive_a = ~/Kasse/A\nprinter = pdf:~/Belege\n", read(path));
}

}  // namespace
