// The settings file: one "key = value" a line, "#" at the start of a line
// or after a blank starts a comment. Keys: drive_a (the directory standing
// for drive A:), printer (a file or device path, "|command" or "pdf:DIR"),
// pause_count_us (microseconds per pause count) and password_hash (an
// Argon2id string). A missing key takes its delivered value; an unknown key
// or a malformed line is an error that names the line. A missing file is
// created with the delivered settings, the drive directory and the spool
// file, and the program says once on standard error where it put them.
// Files the program writes have mode 0600.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace app {

struct Settings {
  std::string driveA;
  std::string printer;
  long pauseCountUs = 500;
  std::string passwordHash;
  bool operator==(const Settings&) const = default;
};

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
};
/// nullopt when neither HOME nor the password database names a home.
std::optional<SettingsPlaces> deliveredPlaces(const Environment& environment);

struct ParsedSettings {
  Settings settings;
  /// Empty when the text was sound, else what is wrong ("line 3: ...").
  std::string error;
  bool hasPasswordHash = false;
};
/// `text` for a message on a terminal: control bytes, C1 controls and
/// bytes that are not UTF-8 written as \xHH, so settings text quoted in an
/// error can never steer the terminal.
std::string printableText(std::string_view text);

/// Pure. Missing keys take `delivered`'s values. A value in double quotes
/// is taken exactly, with \" \\ \n \t and \xHH inside; settingsText
/// quotes the values that would not read back unquoted (" #" in a path,
/// blanks at an end).
ParsedSettings parseSettings(std::string_view text, const Settings& delivered);
/// A whole settings file for `settings`, with a comment on each key.
std::string settingsText(const Settings& settings);
/// `text` with its password_hash line set to `hash` (appended when there
/// is none, later duplicates removed); every other line kept as it was.
std::string withPasswordHash(std::string_view text, std::string_view hash);

struct LoadedSettings {
  Settings settings;
  /// Empty on success, else a message for standard error.
  std::string error;
  /// The file was missing and has just been made: the notice went out.
  bool created = false;
};

/// `settings` with a leading "~/" of drive_a and of a file or pdf:
/// printer made `home`; a |command is left to the shell.
Settings withHomeExpanded(Settings settings, const std::string& home);

/// Reads `path`, with "~/" in its paths expanded. The default settings
/// file (places.settingsFile) is created when it does not exist, with the
/// delivered drive directory and spool file, and `notices` told so once;
/// any other missing file is an error and nothing is created. A file
/// without password_hash gets the delivered password's hash in memory.
LoadedSettings loadSettings(const std::string& path,
                            const SettingsPlaces& places,
                            std::ostream& notices);

/// Stores `hash` as the password_hash of `path`, creating the file as
/// loadSettings would when it is missing. A file with errors is left as it
/// is. Returns "" or a message for standard error.
std::string storePasswordHash(const std::string& path,
                              const SettingsPlaces& places,
                              std::string_view hash, std::ostream& notices);

}  // namespace app
