// How the diskette's names ("A:MÄRZ", code page 437) meet the names of a
// host directory. New files get the UTF-8 spelling ("MÄRZ"); a copy of an
// old data diskette holds raw code page 437 bytes, perhaps in lower case,
// and names cut to eight characters ("SEPTEMBE"), and is read as it is.
// Pure functions: no I/O, nothing thrown.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace diskette {

/// The name after "A:", or nullopt when `name` is not one the drive can
/// hold: no "A:" in front, nothing after it, a leading "." (which would
/// reach outside the flat file list, or hide the file), a "/", "\", ":" or
/// a control byte.
std::optional<std::string> diskFileName(std::string_view name);

/// The UTF-8 spelling of a disk file name (code page 437).
std::string hostSpelling(std::string_view diskName);

/// How well a directory entry stands for a disk file name, best last.
enum class NameMatch {
  kNone,
  kFirstEight,   // the entry is the name's first eight characters
  kSameLetters,  // the same letters in another case or as raw cp437 bytes
  kExact,        // the UTF-8 spelling itself
};

/// `entry` is a host directory entry's raw bytes.
NameMatch matchHostName(std::string_view entry, std::string_view diskName);

/// The base::DeviceError code for the errno of a failed file operation inside
/// an existing drive directory.
int fileErrorCode(int hostError);

}  // namespace diskette
