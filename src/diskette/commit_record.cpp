/*
 * Packs several files into one record of bytes with a checksum and unpacks it again. encode writes
 * the fields through putNumber and appends the CRC-32 last. decode tests the magic and the
 * checksum before it reads the length, the count and the files through Cursor, and any broken rule
 * refuses the whole record. The two must agree on the layout and on the bytes the checksum covers.
 */
#include "diskette/commit_record.h"

#include <array>

#include "diskette/host_names.h"

namespace diskette {
namespace {

constexpr std::uint32_t kCrcPolynomial = 0xEDB88320u;  // reflected 04C11DB7h

constexpr std::array<std::uint32_t, 256> crcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) {
      // The low bit leaves first, and a 1 that leaves mixes in the polynomial. Index 128 is down
      // to 1 after seven shifts, so the eighth makes its entry 0xEDB88320.
      c = (c & 1u) != 0 ? kCrcPolynomial ^ (c >> 1) : c >> 1;
    }
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = crcTable();

void putNumber(std::string& out, std::uint32_t value) {
  // Lowest byte first: 300 is written as 2C 01 00 00 in hex.
  for (int shift = 0; shift < 32; shift += 8) {
    out += static_cast<char>((value >> shift) & 0xFFu);
  }
}

// Reads the record front to back; every read past its end fails, so a
// length field that lies cannot reach beyond the bytes there are.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
  std::optional<std::uint32_t> number() {
    // at_ never passes the end, so this difference cannot wrap.
    if (bytes_.size() - at_ < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
      value = value << 8 | static_cast<unsigned char>(bytes_[at_ + i]);
    }
    at_ += 4;
    return value;
  }
  std::optional<std::string_view> text(std::uint32_t size) {
    if (bytes_.size() - at_ < size) return std::nullopt;
    std::string_view part = bytes_.substr(at_, size);
    at_ += size;
    return part;
  }
  bool done() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::uint32_t crc32(std::string_view bytes) {
  // The start value and the final inversion cancel for empty input, which gives 0.
  std::uint32_t c = 0xFFFFFFFFu;
  for (char b : bytes) {
    c = kCrcTable[(c ^ static_cast<unsigned char>(b)) & 0xFFu] ^ (c >> 8);
  }
  return c ^ 0xFFFFFFFFu;
}

std::string CommitRecord::encode() const {
  std::string out(kCommitMagic);
  putNumber(out, 0);  // the length, known at the end
  putNumber(out, static_cast<std::uint32_t>(files.size()));
  for (const File& file : files) {
    putNumber(out, static_cast<std::uint32_t>(file.diskName.size()));
    out += file.diskName;
    putNumber(out, static_cast<std::uint32_t>(file.bytes.size()));
    out += file.bytes;
  }
  std::string length;
  // Counts the checksum that is still to come: one file with a 4-byte name and 10 bytes of
  // contents makes 38 bytes so far and a length of 42. It must be in place before crc32 runs, as
  // decode checks the sum over the finished length.
  putNumber(length,
            static_cast<std::uint32_t>(out.size() + kCommitChecksumSize));
  out.replace(kCommitLengthOffset, length.size(), length);
  putNumber(out, crc32(out));
  return out;
}

std::optional<CommitRecord> CommitRecord::decode(std::string_view bytes) {
  if (bytes.size() < kCommitEmptySize || !bytes.starts_with(kCommitMagic)) {
    return std::nullopt;
  }
  std::string_view body = bytes.substr(0, bytes.size() - kCommitChecksumSize);
  Cursor checksum(bytes.substr(body.size()));
  // A missing number compares unequal to any value, so this test and the one for the length also
  // refuse a failed read.
  if (checksum.number() != crc32(body)) return std::nullopt;
  Cursor in(body.substr(kCommitMagic.size()));
  if (in.number() != bytes.size()) return std::nullopt;
  std::optional<std::uint32_t> count = in.number();
  if (!count || *count == 0 || *count > kCommitMostFiles) return std::nullopt;
  CommitRecord record;
  for (std::uint32_t n = 0; n < *count; ++n) {
    // If either read fails, name is empty, and the condition below tests that before using it.
    std::optional<std::uint32_t> nameSize = in.number();
    std::optional<std::string_view> name =
        nameSize ? in.text(*nameSize) : std::nullopt;
    // A name that reaches outside the drive's flat list is none of ours,
    // and a file named twice would be two saves racing for one name.
    if (!name || !diskFileName("A:" + std::string(*name)) ||
        *name == kCommitRecordName || record.contentsOf(*name) != nullptr) {
      return std::nullopt;
    }
    std::optional<std::uint32_t> size = in.number();
    std::optional<std::string_view> contents =
        size ? in.text(*size) : std::nullopt;
    if (!contents) return std::nullopt;
    record.files.push_back({std::string(*name), std::string(*contents)});
  }
  // Bytes left over after the last file also make the record invalid.
  if (!in.done()) return std::nullopt;
  return record;
}

// The pointer leads into files and holds only until that vector changes.
const std::string* CommitRecord::contentsOf(std::string_view diskName) const {
  for (const File& file : files) {
    if (file.diskName == diskName) return &file.bytes;
  }
  return nullptr;
}

}  // namespace diskette
