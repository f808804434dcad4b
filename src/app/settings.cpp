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
// path like "/srv/kasse#2" keeps its "#". A quoted value ("daten #1") is
// not looked into.
std::string_view withoutComment(std::string_view line) {
  std::size_t equals = line.find('=');
  std::size_t valueStart = equals == std::string_view::npos
                               ? std::string_view::npos
                               : line.find_first_not_of(" \t", equals + 1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (i == valueStart && line[i] == '"') {
      quoted = true;
    } else if (quoted) {
      if (line[i] == '\\') {
        ++i;
      } else if (line[i] == '"') {
        quoted = false;
      }
    } else if (line[i] == '#' &&
               (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      return line.substr(0, i);
    }
  }
  return line;
}

// Whether `value` would not read back as itself unquoted: blanks at an
// end, a comment mark after a blank, a leading quote, a backslash or
// a control byte.
bool needsQuotes(std::string_view value) {
  if (value.empty()) return false;
  if (value.front() == ' ' || value.front() == '\t' || value.front() == '"' ||
      value.front() == '#' || value.back() == ' ' || value.back() == '\t') {
    return true;
  }
  for (std::size_t i = 0; i < value.size(); ++i) {
    auto b = static_cast<unsigned char>(value[i]);
    if (b < 0x20 || b == 0x7F || value[i] == '\\') return true;
    if (value[i] == '#' && (value[i - 1] == ' ' || value[i - 1] == '\t')) {
      return true;
    }
  }
  return false;
}

// The value as the settings file holds it: quoted, with \" \\ \n \t
// and \xHH inside, when it needs to be.
std::string quotedWhereNeeded(std::string_view value) {
  if (!needsQuotes(value)) return std::string(value);
  std::string out = "\"";
  for (char c : value) {
    auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (b < 0x20 || b == 0x7F) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A value as written after "=", without its comment and the blanks around
// it: a quoted one is read exactly, its escapes undone. nullopt when the
// quotes are broken (not closed, text after the closing one, a bad escape).
std::optional<std::string> valueOf(std::string_view text) {
  if (text.empty() || text.front() != '"') return std::string(text);
  std::string value;
  for (std::size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      if (i + 1 != text.size()) return std::nullopt;
      return value;
    }
    if (c != '\\') {
      value += c;
      continue;
    }
    if (++i >= text.size()) return std::nullopt;
    switch (text[i]) {
      case '"':
      case '\\':
        value += text[i];
        break;
      case 'n':
        value += '\n';
        break;
      case 't':
        value += '\t';
        break;
      case 'x': {
        int high = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        value += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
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

// Makes `path` and every missing folder above it 0700: the drive holds
// the books, and beside it lie the spool file and the deleted months.
// Folders that exist keep their modes. Returns "" or what failed.
std::string makePrivateDirectories(const std::string& path) {
  std::string error;
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    std::string prefix = path.substr(0, end);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) == 0) {
      ::chmod(prefix.c_str(), 0700);  // whatever the umask took away
    } else if (!prefix.empty() && errno != EEXIST) {
      return "cannot create " + describe(prefix, errno);
    }
    if (end == std::string::npos) break;
  }
  return {};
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
  std::string made = makePrivateDirectories(settings.driveA);
  if (!made.empty()) return made;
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

std::string printableText(std::string_view text) {
  std::string out;
  constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    // A UTF-8 character stays, but not one of the C1 controls (U+0080 to
    // U+009F), which terminals obey as ESC sequences.
    std::size_t length = b >= 0xC2 && b <= 0xDF   ? 2
                         : b >= 0xE0 && b <= 0xEF ? 3
                         : b >= 0xF0 && b <= 0xF4 ? 4
                                                  : 0;
    bool whole = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (whole &&
        !(b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)) {
      out.append(text.substr(i, length));
      i += length - 1;
    } else if (b >= 0x20 && b < 0x7F) {
      out += text[i];
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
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
    std::optional<std::string> read = valueOf(trim(body.substr(equals + 1)));
    if (!read) {
      parsed.error = lineError(
          number, "the quoted value of " + printableText(key) +
                      " is not closed, or has text after its closing quote "
                      "or a backslash not followed by \\ \" n t or xHH");
      return parsed;
    }
    std::string_view value = *read;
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
          lineError(number, "unknown key \"" + printableText(key) + "\"");
      return parsed;
    }
  }
  return parsed;
}

std::string settingsText(const Settings& settings) {
  std::string text =
      "# Kassabuch settings: one \"key = value\" a line; \"#\" starts a "
      "comment.\n"
      "# A value in double quotes is taken exactly (\\\" and \\\\ inside).\n"
      "\n# The directory that stands for drive A:.\n";
  text += std::string(kDriveKey) + " = " + quotedWhereNeeded(settings.driveA) +
          "\n";
  text +=
      "\n# Where printed lines go: a file or device (appended), \"|command\"\n"
      "# (run once per print job), \"pdf:DIR\" (one PDF per print job) or\n"
      "# \"pdf|command\" (each print job as a PDF on A4 to the command).\n";
  text += std::string(kPrinterKey) + " = " +
          quotedWhereNeeded(settings.printer) + "\n";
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
