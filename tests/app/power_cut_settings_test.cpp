// The first start and the password change on the fault host, cut at every
// step: after each cut, under each set of rules, the settings file is
// missing, old or new and whole, the drive and spool file it names are
// there, and what the program had reported as done is there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/password_hash.h"
#include "app/settings.h"
#include "app/settings_file.h"
#include "app/settings_places.h"
#include "support/fault_host_calls.h"
#include "support/power_cut_check.h"
#include "support/temp_directory.h"

namespace {
namespace fs = std::filesystem;
using support::fileAt;
using support::PowerLoss;

// Only the permission bits count. A path that cannot be read gives 0, which matches neither 0600
// nor 0700, so a missing file fails the mode checks too.
unsigned modeOf(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Home, settings and data all below one recorded root.
class SettingsPowerCut : public testing::Test {
 protected:
  void SetUp() override {
    std::map<std::string, std::string> vars{
        {"HOME", root_.string() + "/home"},
        {"XDG_CONFIG_HOME", root_.string() + "/config"},
        {"XDG_DATA_HOME", root_.string() + "/data"}};
    // The places come from this map instead of the real environment, so the test cannot touch the
    // settings of whoever runs it. The lambda holds its own copy of the map, and a variable not in
    // it counts as unset.
    places_ = *app::deliveredPlaces(
        [vars](const char* name) -> std::optional<std::string> {
          auto it = vars.find(name);
          if (it == vars.end()) return std::nullopt;
          return it->second;
        });
  }
  void startRecording() {
    // Whatever a test needs on disk beforehand must be put there before this call, so that it
    // belongs to the starting state and not to the steps that are cut.
    host_ = std::make_unique<support::FaultHostCalls>(root_.path());
  }
  // Where `path` below the root is in the materialised `state`.
  fs::path in(const fs::path& state, const std::string& path) const {
    // The settings name absolute paths below the live root, while each cut is laid out in a folder
    // of its own. The path is made relative to the root and hung below `state`, or the check would
    // look at the finished live files.
    return state / fs::relative(path, root_.path());
  }

  support::TempDirectory root_{"kassabuch-settings"};
  app::SettingsPlaces places_;
  std::unique_ptr<support::FaultHostCalls> host_;
  std::ostringstream notices_;
};

TEST_F(SettingsPowerCut, FirstStartLeavesNoSettingsOrThemWithTheirDrive) {
  startRecording();
  app::Outcome<app::LoadedSettings> loaded =
      app::loadSettings(places_.settingsFile, places_, notices_, *host_);
  ASSERT_TRUE(loaded.ok()) << loaded.status().message();
  ASSERT_TRUE(loaded->created);
  // Marks the point from which the start counts as reported. Cuts after it arrive in the check
  // with a non-empty `said`, and from then on a missing settings file is a failure.
  host_->confirm("created");
  // The uncut run supplies the reference text that the file is compared with after each cut.
  const std::string text = fileAt(places_.settingsFile).value();

  support::expectEveryCutHolds(
      *host_,
      {PowerLoss::kStrictPosix, PowerLoss::kExt4Ordered,
       PowerLoss::kTornAppend},
      [&](const fs::path& state, const std::vector<std::string>& said) {
        fs::path settings = in(state, places_.settingsFile);
        std::optional<std::string> now = fileAt(settings);
        // A start cut off before the settings is a first start again.
        if (!now) return std::string(said.empty() ? "" : "no settings file");
        // From here on the settings file exists, so all it relies on must exist as well. This
        // holds the start to an order: drive and spool file have to be durable before the settings
        // that name them.
        if (*now != text) return std::string("the settings are not whole");
        if (modeOf(settings) != 0600) return std::string("settings not 0600");
        fs::path drive = in(state, places_.delivered.driveA);
        if (!fs::is_directory(drive)) {
          return std::string("the settings name a drive that is not there");
        }
        if (modeOf(drive) != 0700) return std::string("the drive is not 0700");
        if (!fs::is_regular_file(in(state, places_.delivered.printer))) {
          return std::string("the settings name a spool file not there");
        }
        return std::string();
      });
}

TEST_F(SettingsPowerCut, NewPasswordIsStoredWholeOrNotAtAll) {
  const std::string oldHash = *app::hashPassword("12345");
  const std::string newHash = *app::hashPassword("54321");
  fs::create_directories(fs::path(places_.settingsFile).parent_path());
  const std::string oldText =
      "# mine\ndrive_a = ~/A\npassword_hash = " + oldHash + "\n";
  // The old file goes in before recording starts, so each cut begins from a complete settings file
  // and its absence is never excusable, unlike at a first start. Its comment line and drive entry
  // show whether the rest of the text survives the change.
  root_.put(fs::relative(places_.settingsFile, root_.path()).string(), oldText);
  fs::permissions(places_.settingsFile, fs::perms(0600));
  startRecording();
  ASSERT_TRUE(app::storePasswordHash(places_.settingsFile, places_, newHash,
                                     notices_, *host_)
                  .ok());
  // Where --set-password says that the new password is stored.
  host_->confirm("stored");
  const std::string newText = fileAt(places_.settingsFile).value();
  // Ties the stored file to `withPasswordHash`: only the hash may differ from the old text.
  ASSERT_EQ(app::withPasswordHash(oldText, newHash), newText);

  support::expectEveryCutHolds(
      *host_,
      {PowerLoss::kStrictPosix, PowerLoss::kExt4Ordered,
       PowerLoss::kTornAppend},
      [&](const fs::path& state, const std::vector<std::string>& said) {
        std::optional<std::string> now =
            fileAt(in(state, places_.settingsFile));
        if (!now) return std::string("the settings file is gone");
        app::Outcome<app::ParsedSettings> parsed =
            app::parseSettings(*now, places_.delivered);
        if (!parsed.ok()) return "unreadable: " + parsed.status().message();
        const std::string& hash = parsed->settings.passwordHash;
        // Hash and text must belong together: old hash with the old text, or new hash with the new
        // text. A file with the new hash but without its comment line would parse, yet fail here.
        if ((hash != oldHash || *now != oldText) &&
            (hash != newHash || *now != newText)) {
          return std::string("the settings are neither old nor new");
        }
        // Before the confirmation either version will do. Once the password was reported as
        // stored, the old one coming back is a loss.
        if (!said.empty() && hash != newHash) {
          return std::string("the stored password is lost");
        }
        return std::string();
      });
}

}  // namespace
