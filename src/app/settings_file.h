// The settings file on the host: read with "~/" in its paths expanded, and
// at the first start created with the delivered settings and the current
// year as books_year, together with the delivered drive directory and
// spool file, the program saying once on standard error where it put
// them. The file has mode 0600, the folders made for the drive 0700. What
// is written lasts a power cut once the call returns: each folder and file
// made is synced in its directory, and the settings file, written last, is
// there only when the drive is. Every change goes through `calls`. Every
// failure here is kExitWrongUse (unusable settings) with a message for
// standard error.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "app/settings.h"
#include "app/settings_places.h"
#include "app/status.h"
#include "diskette/host_calls.h"

namespace app {

struct LoadedSettings {
  Settings settings;
  /// The file was missing and has just been made: the notice went out.
  bool created = false;
};

/// Reads `path`, with "~/" in its paths expanded. The default settings
/// file (places.settingsFile) is created when it does not exist, with the
/// delivered drive directory and spool file, and `notices` told so once;
/// any other missing file is an error and nothing is created. A file
/// without password_hash gets the delivered password's hash in memory.
Outcome<LoadedSettings> loadSettings(
    const std::string& path, const SettingsPlaces& places,
    std::ostream& notices,
    diskette::HostCalls& calls = diskette::systemHostCalls());

/// Stores `hash` as the password_hash of `path`, creating the file as
/// loadSettings would when it is missing; the new hash is the one a power
/// cut leaves once this returns. A file with errors is left as it is.
Status storePasswordHash(
    const std::string& path, const SettingsPlaces& places,
    std::string_view hash, std::ostream& notices,
    diskette::HostCalls& calls = diskette::systemHostCalls());

}  // namespace app
