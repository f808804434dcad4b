#include "app/settings_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "app/password_hash.h"
#include "app/whole_file.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// A settings file is a few lines; anything this large is not one.
constexpr std::size_t kLargestFile = 64 * 1024;

Status unusable(std::string message) {
  return Status::failure(kExitWrongUse, std::move(message));
}

std::string describe(const std::string& path, int error) {
  return path + ": " + strerror(error);
}

// The settings hold the password hash: mode 0600, and the old file stays
// whole until the new one is complete.
Status writeSettingsFile(const std::string& path, std::string_view text) {
  Status written = writeWholeFile(path, text, FileMode::kPrivate);
  if (written.ok()) return written;
  return unusable("cannot write " + describe(path, written.errorNumber()));
}

bool isMissing(const Status& read) { return read.errorNumber() == ENOENT; }

// The text of the settings file at `path`; when there is none, the
// failure of the read as it came, which isMissing recognises.
Outcome<std::string> readSettingsFile(const std::string& path) {
  Outcome<std::string> text = readWholeFile(path, kLargestFile);
  if (text.ok() || isMissing(text.status())) return text;
  if (text.status().errorNumber() == EFBIG) {
    return unusable("settings " + path + " is too large to be a settings file");
  }
  return unusable("cannot read settings " +
                  describe(path, text.status().errorNumber()));
}

// `text` of the file at `path`, parsed; a fault names the file.
Outcome<ParsedSettings> parseSettingsFile(const std::string& path,
                                          std::string_view text,
                                          const SettingsPlaces& places) {
  Outcome<ParsedSettings> parsed = parseSettings(text, places.delivered);
  if (parsed.ok()) return parsed;
  return unusable("settings " + path + ", " + parsed.status().message());
}

Outcome<std::string> deliveredHash() {
  Outcome<std::string> hash = hashPassword(kDeliveredPassword);
  if (hash.ok()) return hash;
  return unusable("cannot hash the delivered password (out of memory?)");
}

// Makes `path` and every missing folder above it 0700: the drive holds
// the books, and beside it lie the spool file and the deleted months.
// Folders that exist keep their modes.
Status makePrivateDirectories(const std::string& path) {
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    std::string prefix = path.substr(0, end);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) == 0) {
      ::chmod(prefix.c_str(), 0700);  // whatever the umask took away
    } else if (!prefix.empty() && errno != EEXIST) {
      return unusable("cannot create " + describe(prefix, errno));
    }
    if (end == std::string::npos) break;
  }
  return {};
}

// The settings file at `path` for `settings`, with the drive directory and
// the spool file they name.
Status createFiles(const std::string& path, const Settings& settings) {
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  if (ec) {
    return unusable("cannot create " + parent.string() + ": " + ec.message());
  }
  Status made = makePrivateDirectories(settings.driveA);
  if (!made.ok()) return made;
  int spool = ::open(settings.printer.c_str(),
                     O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (spool < 0) {
    return unusable("cannot create " + describe(settings.printer, errno));
  }
  ::close(spool);
  return writeSettingsFile(path, settingsText(settings));
}

// Creates the settings file with the delivered values and `hash`, the
// drive directory and the spool file, and says where they are.
Status createDelivered(const std::string& path, const SettingsPlaces& places,
                       std::string_view hash, bool deliveredPassword,
                       std::ostream& notices) {
  Settings settings = places.delivered;
  settings.passwordHash = std::string(hash);
  Status created = createFiles(path, settings);
  if (!created.ok()) return created;
  notices << "kassabuch: created the settings file " << path
          << "\n  drive A: is the directory " << settings.driveA
          << "\n  the printer writes to " << settings.printer << '\n';
  if (deliveredPassword) {
    notices << "  the password is the delivered one (see the README); change"
               " it with: kassabuch --set-password\n";
  }
  return created;
}

// A missing settings file at `path`: the first start when it is the
// default one.
Outcome<LoadedSettings> loadFirstStart(const std::string& path,
                                       const SettingsPlaces& places,
                                       std::ostream& notices) {
  // A mistyped --config must not make a second cash book with the
  // delivered password.
  if (path != places.settingsFile) {
    return unusable("the settings file " + path +
                    " does not exist; nothing was created (make it with: "
                    "kassabuch --config " +
                    path + " --set-password)");
  }
  Outcome<std::string> hash = deliveredHash();
  if (!hash.ok()) return hash.status();
  Status created = createDelivered(path, places, *hash, true, notices);
  if (!created.ok()) return created;
  LoadedSettings loaded{places.delivered, true};
  loaded.settings.passwordHash = *hash;
  return loaded;
}

}  // namespace

Outcome<LoadedSettings> loadSettings(const std::string& path,
                                     const SettingsPlaces& places,
                                     std::ostream& notices) {
  Outcome<std::string> text = readSettingsFile(path);
  if (!text.ok()) {
    if (!isMissing(text.status())) return text.status();
    return loadFirstStart(path, places, notices);
  }
  Outcome<ParsedSettings> parsed = parseSettingsFile(path, *text, places);
  if (!parsed.ok()) return parsed.status();
  LoadedSettings loaded{withHomeExpanded(parsed->settings, places.home)};
  if (!parsed->hasPasswordHash) {
    Outcome<std::string> hash = deliveredHash();
    if (!hash.ok()) return hash.status();
    loaded.settings.passwordHash = *hash;
  }
  return loaded;
}

Status storePasswordHash(const std::string& path, const SettingsPlaces& places,
                         std::string_view hash, std::ostream& notices) {
  Outcome<std::string> text = readSettingsFile(path);
  if (!text.ok()) {
    if (!isMissing(text.status())) return text.status();
    return createDelivered(path, places, hash, false, notices);
  }
  Outcome<ParsedSettings> parsed = parseSettingsFile(path, *text, places);
  if (!parsed.ok()) return parsed.status();
  return writeSettingsFile(path, withPasswordHash(*text, hash));
}

}  // namespace app
