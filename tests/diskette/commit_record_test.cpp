#include "diskette/commit_record.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cp437.h"

namespace {
using diskette::CommitRecord;
using namespace base::literals;

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

const CommitRecord kPair{
    {{"AUFTEIL", "Miete\r\n\r\n\r\n"}, {std::string("AUFZÄHL"_cp), " 1 \r\n"}}};

TEST(CommitRecordChecksum, IsTheCrc32OfZlib) {
  EXPECT_EQ(0xCBF43926u, diskette::crc32("123456789"));
  EXPECT_EQ(0u, diskette::crc32(""));
}

TEST(CommitRecordBytes, AreLengthCountFilesAndChecksumLittleEndian) {
  const std::string expected = "KBNEU\x1A\r\n" + bytes({31, 0, 0, 0}) +
                               bytes({1, 0, 0, 0}) + bytes({2, 0, 0, 0}) +
                               "AB" + bytes({1, 0, 0, 0}) + "x" +
                               bytes({0xE8, 0xDE, 0xF2, 0x06});
  EXPECT_EQ(expected, (CommitRecord{{{"AB", "x"}}}.encode()));
}

TEST(CommitRecordBytes, DecodeWhatWasEncoded) {
  std::optional<CommitRecord> back = CommitRecord::decode(kPair.encode());
  ASSERT_TRUE(back);
  EXPECT_EQ(kPair.files, back->files);
  EXPECT_EQ(" 1 \r\n", *back->contentsOf("AUFZÄHL"_cp));
  EXPECT_EQ(nullptr, back->contentsOf("KURZ"));
  // Empty contents are a file too: no cost centres.
  CommitRecord none{{{"AUFTEIL", ""}, {"KURZ", ""}}};
  EXPECT_EQ(none.files, CommitRecord::decode(none.encode())->files);
}

// A cut while the record is written leaves it short: no length but the
// whole one is a record.
TEST(CommitRecordBytes, EveryShortenedRecordIsNone) {
  const std::string whole = kPair.encode();
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(CommitRecord::decode(whole.substr(0, size)));
  }
  EXPECT_FALSE(CommitRecord::decode(whole + '\0'));
}

TEST(CommitRecordBytes, AnyChangedByteMakesItNone) {
  const std::string whole = kPair.encode();
  for (std::size_t at = 0; at < whole.size(); ++at) {
    SCOPED_TRACE(at);
    std::string spoilt = whole;
    spoilt[at] = static_cast<char>(spoilt[at] ^ 0x10);
    EXPECT_FALSE(CommitRecord::decode(spoilt));
  }
}

// Bytes with a right checksum are still no record when they name a file
// the drive cannot hold (which would reach outside it), the record itself,
// one file twice, or more files than a save can close together.
TEST(CommitRecordBytes, NamesOutsideTheDriveOrTwiceAreNone) {
  for (CommitRecord bad :
       {CommitRecord{{{"../KURZ", "x"}}}, CommitRecord{{{"", "x"}}},
        CommitRecord{{{"A/B", "x"}}}, CommitRecord{{{".KURZ", "x"}}},
        CommitRecord{{{"KOSTEN.NEU", "x"}}},
        CommitRecord{{{"KURZ", "x"}, {"KURZ", "y"}}},
        CommitRecord{{{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}}},
        CommitRecord{}}) {
    SCOPED_TRACE(bad.files.empty() ? "no file" : bad.files[0].diskName);
    EXPECT_FALSE(CommitRecord::decode(bad.encode()));
  }
}

}  // namespace
