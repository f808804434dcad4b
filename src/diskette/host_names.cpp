/*
 * Translates between the drive's names in code page 437 and the entries of a host directory, and
 * turns a host errno into a device error code. diskFileName checks a full name and strips "A:";
 * what it returns is the form hostSpelling and matchHostName take as diskName. No state is kept
 * between calls.
 */
#include "diskette/host_names.h"

#include <cerrno>
#include <cstdint>

#include "base/cp437.h"
#include "base/device_error.h"

namespace diskette {
namespace {

// A DOS name held eight characters before its (unused) extension.
constexpr std::size_t kShortNameLength = 8;

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = static_cast<char>(base::cp437Upper(static_cast<std::uint8_t>(c)));
  }
  return out;
}

// The cut is made on code page 437 bytes, one to a character, so eight bytes are eight characters.
// For "SEPTEMBER", nine long, the entry "septembe" gives kFirstEight; a name of eight or fewer has
// no cut form.
NameMatch matchLetters(std::string_view cp437Entry, std::string_view name) {
  std::string entry = upper(cp437Entry);
  if (entry == upper(name)) return NameMatch::kSameLetters;
  if (name.size() > kShortNameLength &&
      entry == upper(name.substr(0, kShortNameLength))) {
    return NameMatch::kFirstEight;
  }
  return NameMatch::kNone;
}

}  // namespace

std::optional<std::string> diskFileName(std::string_view name) {
  // The size test comes first so that name[2] exists when it is read; "A:" alone is refused by it.
  if (name.size() <= 2 || name.substr(0, 2) != "A:" || name[2] == '.') {
    return std::nullopt;
  }
  std::string_view rest = name.substr(2);
  for (char c : rest) {
    // Where char is signed, bytes from 80h up would be negative and count as control bytes,
    // refusing every umlaut.
    auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127 || c == '/' || c == '\\' || c == ':') {
      return std::nullopt;
    }
  }
  return std::string(rest);
}

std::string hostSpelling(std::string_view diskName) {
  return base::cp437ToUtf8(diskName);
}

NameMatch matchHostName(std::string_view entry, std::string_view diskName) {
  if (entry == hostSpelling(diskName)) return NameMatch::kExact;
  // An entry is read both as UTF-8 and as raw code page 437 bytes; a raw
  // name is rarely valid UTF-8, so the better reading wins.
  NameMatch best = matchLetters(entry, diskName);
  if (auto decoded = base::utf8ToCp437(entry)) {
    NameMatch asUtf8 = matchLetters(*decoded, diskName);
    // Relies on NameMatch listing its values from worst to best.
    if (asUtf8 > best) best = asUtf8;
  }
  return best;
}

int fileErrorCode(int hostError) {
  switch (hostError) {
    case ENOENT:
      return base::ErrorCode::kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return base::ErrorCode::kWriteProtected;
    case ENOSPC:
    case EDQUOT:
      return base::ErrorCode::kDiskFull;
    case ENAMETOOLONG:
      return base::ErrorCode::kBadFileName;
    case ENOTDIR:
      return base::ErrorCode::kDriveNotReady;
    default:
      return base::ErrorCode::kDeviceIoError;
  }
}

}  // namespace diskette
