// The commit record of a save of several files at once (closeTogether):
// the disk name and whole new contents of every file, kept on drive A: as
// "KOSTEN.NEU" while the files take their places one rename after the
// other. Two renames cannot be one step, so the record is the step: once
// it is in place the save counts as done, every reader takes a file it
// names from it, and the next program that writes to the drive puts the
// files in place from it and removes it. A record cut short or spoilt
// fails its length or its checksum and is no record at all: the old files
// stand. (The books use no name with an extension, so "KOSTEN.NEU" is
// nobody else's; the cost-centre pair is the one save of several files.)
//
// Byte layout, every number 4 bytes little-endian:
//   offset  0  kMagic, 8 bytes
//   offset  8  the record's length in bytes, checksum included
//   offset 12  the number of files, 1 to kMostFiles
//   offset 16  per file: its name's length, the name (code page 437, no
//              "A:"), the contents' length, the contents
//   last 4     CRC-32 (the polynomial of zlib and Ethernet) of every byte
//              before it
// Pure: no I/O, nothing thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace diskette {

/// The record's name on the drive, which is also its host spelling.
inline constexpr std::string_view kCommitRecordName = "KOSTEN.NEU";

inline constexpr std::string_view kCommitMagic{"KBNEU\x1A\r\n", 8};
inline constexpr std::size_t kCommitLengthOffset = 8;
inline constexpr std::size_t kCommitCountOffset = 12;
inline constexpr std::size_t kCommitFirstFileOffset = 16;
inline constexpr std::size_t kCommitChecksumSize = 4;
/// The smallest record: the fields before the first file and the checksum.
inline constexpr std::size_t kCommitEmptySize =
    kCommitFirstFileOffset + kCommitChecksumSize;
/// More than a save ever holds (three files can be open), so a count
/// beyond it marks bytes that are no record.
inline constexpr std::uint32_t kCommitMostFiles = 3;

/// CRC-32 as zlib computes it: crc32("123456789") is 0xCBF43926.
std::uint32_t crc32(std::string_view bytes);

struct CommitRecord {
  struct File {
    std::string diskName;  // code page 437, without "A:"
    std::string bytes;
    bool operator==(const File&) const = default;
  };
  std::vector<File> files;

  /// The record's bytes. Requires: 1 to kCommitMostFiles files, each
  /// under its own name, one the drive can hold.
  std::string encode() const;
  /// The record `bytes` hold; nullopt when they are no whole record: cut
  /// short, spoilt, naming a file twice or one the drive cannot hold.
  static std::optional<CommitRecord> decode(std::string_view bytes);
  /// The new contents of `diskName`, or nullptr when the record does not
  /// hold that file.
  const std::string* contentsOf(std::string_view diskName) const;
};

}  // namespace diskette
