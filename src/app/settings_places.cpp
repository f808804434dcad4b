/*
 * Works out, from an environment reader passed in, the home directory and the paths used when no
 * settings say otherwise, and replaces a leading "~/" in settings paths. deliveredPlaces finds the
 * home once and stores it, possibly empty, in its result; withHomeExpanded takes a home as an
 * argument and looks nothing up itself. Nothing here creates a path or checks that it exists.
 */
#include "app/settings_places.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "base/local_time.h"
#include "base/translation.h"

namespace app {
namespace {

std::string absoluteOrEmpty(const std::optional<std::string>& value) {
  if (!value || value->empty() || value->front() != '/') return {};
  return *value;
}

std::string homeDirectory(const Environment& environment) {
  std::string home = absoluteOrEmpty(environment("HOME"));
  if (!home.empty()) return home;
  struct passwd entry;
  struct passwd* found = nullptr;
  std::array<char, 4096> buffer;
  // The directory name lies in `buffer`, so it is copied into the returned string before the
  // buffer goes. An entry that does not fit fails the call and counts as no home.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

// "~/" at the start of a path means the home directory, as in a shell.
std::string expandedPath(const std::string& path, const std::string& home) {
  if (home.empty() || !path.starts_with("~/")) return path;
  // Only the "~" is dropped: "~/A" with home "/home/k" gives "/home/k/A".
  return home + path.substr(1);
}

}  // namespace

Environment processEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

Outcome<SettingsPlaces> deliveredPlaces(const Environment& environment) {
  std::string home = homeDirectory(environment);
  std::string config = absoluteOrEmpty(environment("XDG_CONFIG_HOME"));
  std::string data = absoluteOrEmpty(environment("XDG_DATA_HOME"));
  // Home is required only where a variable gives no folder: with both set to absolute paths an
  // empty home passes, and "~/" later stays as written.
  if ((config.empty() || data.empty()) && home.empty()) {
    return Status::failure(
        kExitWrongUse, base::tr("cannot find the home directory; set HOME"));
  }
  if (config.empty()) config = home + "/.config";
  if (data.empty()) data = home + "/.local/share";
  SettingsPlaces places;
  places.home = home;
  places.settingsFile = config + "/kassabuch/settings";
  places.delivered.driveA = data + "/kassabuch/A";
  places.delivered.printer = data + "/kassabuch/LPT1.prn";
  places.deletedMonths = data + "/kassabuch/deleted";
  places.delivered.pauseCountUs = 500;
  places.currentYear = base::systemLocalTime().year;
  return places;
}

Settings withHomeExpanded(Settings settings, const std::string& home) {
  settings.driveA = expandedPath(settings.driveA, home);
  constexpr std::string_view kPdf = "pdf:";
  if (settings.printer.starts_with(kPdf)) {
    settings.printer = std::string(kPdf) +
                       expandedPath(settings.printer.substr(kPdf.size()), home);
  } else {
    // A "|command" is the shell's to read, "~" and all.
    settings.printer = expandedPath(settings.printer, home);
  }
  return settings;
}

}  // namespace app
