#include "app/settings.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/password_hash.h"
#include "app/whole_file.h"

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDriveKey = "drive_a";
constexpr std::string_view kPrinterKey = "printer";
constexpr std::string_view kPauseKey = "pause_count_us";
constexpr std::string_view kHashKey = "password_hash";
// 7000 counts of one second each already make a two-hour pause.
constexpr long kLargestPauseCount = 1'000'000;
// A settings file is a few lines; anything this large is not one.
constexpr std::size_t kLargestFile = 64 * 1024;

std::string_view trim(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A "#" starts a comment at the start of a line or after a blank, so a
// path like "/srv/kasse#2" keeps its "#".
std::string_view withoutComment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' &&
        (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      return line.substr(0, i);
    }
  }
  return line;
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string lineError(std::size_t number, std::string_view what) {
  return "line " + std::to_string(number) + ": " + std::string(what);
}

std::optional<std::string> keyOf(std::string_view line) {
  std::string_view body = trim(withoutComment(line));
  auto equals = body.find('=');
  if (body.empty() || equals == std::string_view::npos) return std::nullopt;
  return std::string(trim(body.substr(0, equals)));
}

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
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

std::string describe(const std::string& path, int error) {
  return path + ": " + strerror(error);
}

// The settings hold the password hash: mode 0600, and the old file stays
// whole until the new one is complete.
std::string writeSettingsFile(const std::string& path, std::string_view text) {
  int error = writeWholeFile(path, text, FileMode::kPrivate);
  return error == 0 ? std::string() : "cannot write " + describe(path, error);
}

enum class ReadOutcome { kRead, kMissing, kFailed };

ReadOutcome readSettingsFile(const std::string& path, std::string& text,
                             std::string& error) {
  switch (int failure = readWholeFile(path, text, kLargestFile)) {
    case 0:
      return ReadOutcome::kRead;
    case ENOENT:
      return ReadOutcome::kMissing;
    case EFBIG:
      error = "settings " + path + " is too large to be a settings file";
      return ReadOutcome::kFailed;
    default:
      error = "cannot read settings " + describe(path, failure);
      return ReadOutcome::kFailed;
  }
}

// Creates the settings file with the delivered values and `hash`, the
// drive directory and the spool file. Returns "" or what failed.
std::string createDelivered(const std::string& path,
                            const SettingsPlaces& places, std::string_view hash,
                            bool deliveredPassword, std::ostream& notices) {
  Settings settings = places.delivered;
  settings.passwordHash = std::string(hash);
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  if (ec) return "cannot create " + parent.string() + ": " + ec.message();
  fs::create_directories(settings.driveA, ec);
  if (ec) return "cannot create " + settings.driveA + ": " + ec.message();
  int spool = ::open(settings.printer.c_str(),
                     O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (spool < 0) return "cannot create " + describe(settings.printer, errno);
  ::close(spool);
  std::string error = writeSettingsFile(path, settingsText(settings));
  if (!error.empty()) return error;
  notices << "kassabuch: created the settings file " << path
          << "\n  drive A: is the directory " << settings.driveA
          << "\n  the printer writes to " << settings.printer << '\n';
  if (deliveredPassword) {
    notices << "  the password is the delivered one (see the README); change"
               " it with: kassabuch --set-password\n";
  }
  return {};
}

// "~/" at the start of a path means the home directory, as in a shell.
std::string expandedPath(const std::string& path, const std::string& home) {
  if (home.empty() || !path.starts_with("~/")) return path;
  return home + path.substr(1);
}

}  // namespace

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

Environment processEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::optional<SettingsPlaces> deliveredPlaces(const Environment& environment) {
  std::string home = homeDirectory(environment);
  std::string config = absoluteOrEmpty(environment("XDG_CONFIG_HOME"));
  std::string data = absoluteOrEmpty(environment("XDG_DATA_HOME"));
  if ((config.empty() || data.empty()) && home.empty()) return std::nullopt;
  if (config.empty()) config = home + "/.config";
  if (data.empty()) data = home + "/.local/share";
  SettingsPlaces places;
  places.home = home;
  places.settingsFile = config + "/kassabuch/settings";
  places.delivered.driveA = data + "/kassabuch/A";
  places.delivered.printer = data + "/kassabuch/LPT1.prn";
  places.deletedMonths = data + "/kassabuch/deleted";
  places.delivered.pauseCountUs = 500;
  return places;
}

ParsedSettings parseSettings(std::string_view text, const Settings& delivered) {
  ParsedSettings parsed;
  parsed.settings = delivered;
  std::size_t number = 0;
  for (std::string_view line : splitLines(text)) {
    ++number;
    std::string_view body = trim(withoutComment(line));
    if (body.empty()) continue;
    auto equals = body.find('=');
    if (equals == std::string_view::npos) {
      parsed.error = lineError(number, "expected \"key = value\"");
      return parsed;
    }
    std::string_view key = trim(body.substr(0, equals));
    std::string_view value = trim(body.substr(equals + 1));
    if (key == kDriveKey || key == kPrinterKey) {
      if (value.empty()) {
        parsed.error = lineError(number, std::string(key) + " is empty");
        return parsed;
      }
      (key == kDriveKey ? parsed.settings.driveA : parsed.settings.printer) =
          std::string(value);
    } else if (key == kPauseKey) {
      long count = -1;
      auto [end, ec] =
          std::from_chars(value.data(), value.data() + value.size(), count);
      if (ec != std::errc() || end != value.data() + value.size() ||
          count < 0 || count > kLargestPauseCount) {
        parsed.error = lineError(
            number, "pause_count_us must be a whole number from 0 to " +
                        std::to_string(kLargestPauseCount));
        return parsed;
      }
      parsed.settings.pauseCountUs = count;
    } else if (key == kHashKey) {
      if (!app::looksLikePasswordHash(value)) {
        parsed.error =
            lineError(number,
                      "password_hash is not an Argon2 hash (set it with "
                      "kassabuch --set-password)");
        return parsed;
      }
      parsed.settings.passwordHash = std::string(value);
      parsed.hasPasswordHash = true;
    } else {
      parsed.error =
          lineError(number, "unknown key \"" + std::string(key) + "\"");
      return parsed;
    }
  }
  return parsed;
}

std::string settingsText(const Settings& settings) {
  std::string text =
      "# Kassabuch settings: one \"key = value\" a line; \"#\" starts a "
      "comment.\n"
      "\n# The directory that stands for drive A:.\n";
  text += std::string(kDriveKey) + " = " + settings.driveA + "\n";
  text +=
      "\n# Where printed lines go: a file or device (appended), \"|command\"\n"
      "# (run once per print job), \"pdf:DIR\" (one PDF per print job) or\n"
      "# \"pdf|command\" (each print job as a PDF on A4 to the command).\n";
  text += std::string(kPrinterKey) + " = " + settings.printer + "\n";
  text +=
      "\n# Microseconds per pause count; the messages stay 7000 or 8000 "
      "counts.\n";
  text += std::string(kPauseKey) + " = " +
          std::to_string(settings.pauseCountUs) + "\n";
  text +=
      "\n# The access password, hashed. Change it with: kassabuch "
      "--set-password\n";
  text += std::string(kHashKey) + " = " + settings.passwordHash + "\n";
  return text;
}

std::string withPasswordHash(std::string_view text, std::string_view hash) {
  std::string out;
  bool stored = false;
  std::vector<std::string_view> lines = splitLines(text);
  for (std::string_view line : lines) {
    if (keyOf(line) == kHashKey) {
      if (stored) continue;
      out += std::string(kHashKey) + " = " + std::string(hash) + "\n";
      stored = true;
      continue;
    }
    out += line;
    out += '\n';
  }
  if (!stored) out += std::string(kHashKey) + " = " + std::string(hash) + "\n";
  return out;
}

LoadedSettings loadSettings(const std::string& path,
                            const SettingsPlaces& places,
                            std::ostream& notices) {
  LoadedSettings loaded;
  std::string text;
  switch (readSettingsFile(path, text, loaded.error)) {
    case ReadOutcome::kFailed:
      return loaded;
    case ReadOutcome::kMissing: {
      // A mistyped --config must not make a second cash book with the
      // delivered password.
      if (path != places.settingsFile) {
        loaded.error = "the settings file " + path +
                       " does not exist; nothing was created (make it with: "
                       "kassabuch --config " +
                       path + " --set-password)";
        return loaded;
      }
      std::string hash = app::hashPassword(app::kDeliveredPassword);
      if (hash.empty()) {
        loaded.error = "cannot hash the delivered password (out of memory?)";
        return loaded;
      }
      loaded.error = createDelivered(path, places, hash, true, notices);
      loaded.created = loaded.error.empty();
      loaded.settings = places.delivered;
      loaded.settings.passwordHash = hash;
      return loaded;
    }
    case ReadOutcome::kRead:
      break;
  }
  ParsedSettings parsed = parseSettings(text, places.delivered);
  if (!parsed.error.empty()) {
    loaded.error = "settings " + path + ", " + parsed.error;
    return loaded;
  }
  loaded.settings = withHomeExpanded(parsed.settings, places.home);
  if (!parsed.hasPasswordHash) {
    loaded.settings.passwordHash = app::hashPassword(app::kDeliveredPassword);
    if (loaded.settings.passwordHash.empty()) {
      loaded.error = "cannot hash the delivered password (out of memory?)";
    }
  }
  return loaded;
}

std::string storePasswordHash(const std::string& path,
                              const SettingsPlaces& places,
                              std::string_view hash, std::ostream& notices) {
  std::string text;
  std::string error;
  switch (readSettingsFile(path, text, error)) {
    case ReadOutcome::kFailed:
      return error;
    case ReadOutcome::kMissing:
      return createDelivered(path, places, hash, false, notices);
    case ReadOutcome::kRead:
      break;
  }
  ParsedSettings parsed = parseSettings(text, places.delivered);
  if (!parsed.error.empty()) return "settings " + path + ", " + parsed.error;
  return writeSettingsFile(path, withPasswordHash(text, hash));
}

}  // namespace app
