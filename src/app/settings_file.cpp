#include "app/settings_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "app/password_hash.h"
#include "app/program_command.h"
#include "app/whole_file.h"
#include "base/translation.h"

namespace app {
namespace {

// A settings file is a few lines; anything this large is not one.
constexpr std::size_t kLargestFile = 64 * 1024;

Status unusable(std::string message) {
  return Status::failure(kExitWrongUse, std::move(message));
}

std::string describe(const std::string& path, int error) {
  return base::fill("{1}: {2}", {path, strerror(error)});
}

// What sets the password of the settings file at `path`, as the user
// types it: with --config unless it is the file used without one.
std::string setPasswordCommand(const std::string& path,
                               const SettingsPlaces& places) {
  std::vector<std::string> words{places.program};
  if (path != places.settingsFile) {
    words.insert(words.end(), {"--config", path});
  }
  words.emplace_back("--set-password");
  return shellCommand(words);
}

// The settings hold the password hash: mode 0600, and the old file stays
// whole until the new one is complete.
Status writeSettingsFile(const std::string& path, std::string_view text,
                         diskette::HostCalls& calls) {
  Status written = writeWholeFile(path, text, FileMode::kPrivate, calls);
  if (written.ok()) return written;
  return unusable(base::fill(base::tr("cannot write {1}"),
                             {describe(path, written.errorNumber())}));
}

bool isMissing(const Status& read) { return read.errorNumber() == ENOENT; }

// The text of the settings file at `path`; when there is none, the
// failure of the read as it came, which isMissing recognises.
Outcome<std::string> readSettingsFile(const std::string& path) {
  Outcome<std::string> text = readWholeFile(path, kLargestFile);
  if (text.ok() || isMissing(text.status())) return text;
  if (text.status().errorNumber() == EFBIG) {
    return unusable(base::fill(
        base::tr("settings {1} is too large to be a settings file"), {path}));
  }
  return unusable(base::fill(base::tr("cannot read settings {1}"),
                             {describe(path, text.status().errorNumber())}));
}

// `text` of the file at `path`, parsed; a fault names the file.
Outcome<ParsedSettings> parseSettingsFile(const std::string& path,
                                          std::string_view text,
                                          const SettingsPlaces& places) {
  Outcome<ParsedSettings> parsed =
      parseSettings(text, places.delivered, setPasswordCommand(path, places));
  if (parsed.ok()) return parsed;
  return unusable(base::fill(base::tr("settings {1}, {2}"),
                             {path, parsed.status().message()}));
}

Outcome<std::string> deliveredHash() {
  Outcome<std::string> hash = hashPassword(kDeliveredPassword);
  if (hash.ok()) return hash;
  return unusable(
      base::tr("cannot hash the delivered password (out of memory?)"));
}

Status cannotCreate(const std::string& path, int error) {
  return unusable(
      base::fill(base::tr("cannot create {1}"), {describe(path, error)}));
}

// Makes `path` and every missing folder above it with `mode`, exactly
// when `exactMode`; folders that exist keep their modes.
Status makeFolders(diskette::HostCalls& calls, const std::string& path,
                   mode_t mode, bool exactMode) {
  diskette::DirectoriesMade made =
      diskette::makeDirectories(calls, path, mode, exactMode);
  if (made.ok()) return {};
  return cannotCreate(made.failedAt, made.error);
}

// The spool file, made empty where it is missing; one that exists must
// take the printer's bytes.
Status makeSpoolFile(diskette::HostCalls& calls, const std::string& path) {
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC;
  int spool =
      calls.openAt(AT_FDCWD, path.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
  const bool made = spool >= 0;
  if (!made && errno == EEXIST) {
    spool = calls.openAt(AT_FDCWD, path.c_str(), kFlags, 0);
  }
  if (spool < 0) return cannotCreate(path, errno);
  ::close(spool);
  int error = made ? diskette::syncParentDirectory(calls, path) : 0;
  if (error != 0) return cannotCreate(path, error);
  return {};
}

// The settings file at `path` for `settings`, with the drive directory and
// the spool file they name. The settings come last: a first start cut off
// before them is made again at the next start, and once they are there,
// so is the drive.
Status createFiles(const std::string& path, const Settings& settings,
                   diskette::HostCalls& calls) {
  std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    Status made = makeFolders(calls, path.substr(0, slash), 0777, false);
    if (!made.ok()) return made;
  }
  // The drive holds the books, and beside it lie the spool file and the
  // deleted months.
  Status made = makeFolders(calls, settings.driveA, 0700, true);
  if (!made.ok()) return made;
  Status spool = makeSpoolFile(calls, settings.printer);
  if (!spool.ok()) return spool;
  return writeSettingsFile(path, settingsText(settings), calls);
}

// Creates the settings file with the delivered values and `hash`, the
// drive directory and the spool file, and says where they are.
Status createDelivered(const std::string& path, const SettingsPlaces& places,
                       std::string_view hash, bool deliveredPassword,
                       std::ostream& notices, diskette::HostCalls& calls) {
  Settings settings = places.delivered;
  settings.passwordHash = std::string(hash);
  // The drive made now holds this year's books.
  settings.booksYear = places.currentYear;
  Status created = createFiles(path, settings, calls);
  if (!created.ok()) return created;
  notices << base::fill(base::tr("kassabuch: created the settings file {1}\n"
                                 "  drive A: is the directory {2}\n"
                                 "  the printer writes to {3}\n"),
                        {path, settings.driveA, settings.printer});
  if (deliveredPassword) {
    notices << base::fill(
        base::tr("  the password is the delivered one, {1}; "
                 "change it with: {2}\n"),
        {kDeliveredPassword, setPasswordCommand(path, places)});
  }
  return created;
}

// A missing settings file at `path`: the first start when it is the
// default one.
Outcome<LoadedSettings> loadFirstStart(const std::string& path,
                                       const SettingsPlaces& places,
                                       std::ostream& notices,
                                       diskette::HostCalls& calls) {
  // A mistyped --config must not make a second cash book with the
  // delivered password.
  if (path != places.settingsFile) {
    return unusable(base::fill(
        base::tr("the settings file {1} does not exist; nothing was created "
                 "(make it with: {2})"),
        {path, setPasswordCommand(path, places)}));
  }
  Outcome<std::string> hash = deliveredHash();
  if (!hash.ok()) return hash.status();
  Status created = createDelivered(path, places, *hash, true, notices, calls);
  if (!created.ok()) return created;
  LoadedSettings loaded{places.delivered, true};
  loaded.settings.passwordHash = *hash;
  loaded.settings.booksYear = places.currentYear;
  return loaded;
}

}  // namespace

Outcome<LoadedSettings> loadSettings(const std::string& path,
                                     const SettingsPlaces& places,
                                     std::ostream& notices,
                                     diskette::HostCalls& calls) {
  Outcome<std::string> text = readSettingsFile(path);
  if (!text.ok()) {
    if (!isMissing(text.status())) return text.status();
    return loadFirstStart(path, places, notices, calls);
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
                         std::string_view hash, std::ostream& notices,
                         diskette::HostCalls& calls) {
  Outcome<std::string> text = readSettingsFile(path);
  if (!text.ok()) {
    if (!isMissing(text.status())) return text.status();
    return createDelivered(path, places, hash, false, notices, calls);
  }
  Outcome<ParsedSettings> parsed = parseSettingsFile(path, *text, places);
  if (!parsed.ok()) return parsed.status();
  return writeSettingsFile(path, withPasswordHash(*text, hash), calls);
}

}  // namespace app
