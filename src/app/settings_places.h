// Where the settings live and what they are delivered with: the settings
// file used without --config, the delivered drive directory and spool
// file, and the home directory that "~/" in the settings' paths stands
// for, all found from the environment.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/settings.h"
#include "app/status.h"

namespace app {

/// Reads an environment variable; nullopt when it is not set.
using Environment = std::function<std::optional<std::string>(const char*)>;
Environment processEnvironment();

/// The settings file used without --config and the delivered paths:
/// $XDG_CONFIG_HOME/kassabuch/settings, $XDG_DATA_HOME/kassabuch/A and
/// $XDG_DATA_HOME/kassabuch/LPT1.prn, with ~/.config and ~/.local/share
/// where the variables are unset, empty or not absolute.
struct SettingsPlaces {
  /// The home directory; "~/" in the settings' paths stands for it.
  std::string home;
  std::string settingsFile;
  Settings delivered;  // without passwordHash, which is made on demand
  /// $XDG_DATA_HOME/kassabuch/deleted: where deleted months are kept.
  std::string deletedMonths;
  /// The year now, which the first start writes as books_year; a file
  /// without it leaves it unset, which means the year of each run.
  int currentYear = 0;
  /// How the user runs this program, for the commands messages name
  /// (app/program_command.h); main() sets it.
  std::string program = "kassabuch";
};
/// kExitWrongUse when neither HOME nor the password database names a
/// home.
Outcome<SettingsPlaces> deliveredPlaces(const Environment& environment);

/// `settings` with a leading "~/" of drive_a and of a file or pdf:
/// printer made `home`; a |command is left to the shell.
Settings withHomeExpanded(Settings settings, const std::string& home);

}  // namespace app
