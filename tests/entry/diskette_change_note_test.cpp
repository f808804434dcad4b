/*
 * Checks the text form in which a diskette change is noted: the exact bytes written, the values
 * read back from them, the texts that must be refused and the name each month's note gets. Most
 * tests start from one sample note, alter a field, encode and decode it, and compare the result
 * field by field. A note without a log digest is written as version 1 of the form, one with a
 * digest as version 2, and both must stay readable.
 */
#include "entry/diskette_change_note.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cp437.h"
#include "books/change_log.h"
#include "books/month_journal.h"
#include "diskette/drive_notes.h"

namespace {
using namespace base::literals;
using entry::decodeDisketteChangeNote;
using entry::DisketteChangeNote;
using entry::encodeDisketteChangeNote;

// The second centre's headings contain colons, and "3:x" even looks like a length prefix, so a
// decoder that searched for separators instead of counting bytes would split them wrongly.
DisketteChangeNote marchNote() {
  DisketteChangeNote note;
  note.monthName = "MÄRZ"_cp;
  note.totals = {1000, 450.5};
  note.date = "28.03.";
  note.centres.centreCount = 2;
  note.centres.centre(1).headingLine = {"Miete", "Pacht", ""};
  note.centres.centre(1).shortName = "Büro"_cp;
  note.centres.centre(2).headingLine = {"a:b", "", "3:x"};
  note.centres.centre(2).shortName = "Auto";
  // Beyond the count: not the change's to copy.
  note.centres.centre(3).shortName = "Lager";
  return note;
}

// Centres are compared only up to the wanted count, since those beyond it are not written. The
// ASSERT on the count leaves this helper before the loop, but the calling test goes on.
void expectSameNote(const DisketteChangeNote& want,
                    const DisketteChangeNote& got) {
  EXPECT_EQ(want.monthName, got.monthName);
  // Bit for bit: the new header is made from these, and it must hold the
  // totals the full diskette held.
  EXPECT_EQ(want.totals.receipts, got.totals.receipts);
  EXPECT_EQ(want.totals.expenditures, got.totals.expenditures);
  EXPECT_EQ(want.date, got.date);
  EXPECT_EQ(want.logDigest, got.logDigest);
  ASSERT_EQ(want.centres.centreCount, got.centres.centreCount);
  for (int n = 1; n <= want.centres.centreCount; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(want.centres.centre(n).headingLine,
              got.centres.centre(n).headingLine);
    EXPECT_EQ(want.centres.centre(n).shortName,
              got.centres.centre(n).shortName);
  }
}

// Each text is preceded by its length in bytes, and Ä is the single byte 8E here, so MÄRZ counts
// 4. The heading "3:x" becomes "3:3:x". A centre gives three heading lines, empty ones as "0:",
// and then its short name.
TEST(DisketteChangeNote, BytesAreTheFormsLines) {
  EXPECT_EQ(
      "kassabuch diskette change 1\n"
      "4:M\x8ERZ\n"
      "1000\n"
      "450.5\n"
      "6:28.03.\n"
      "2\n"
      "5:Miete\n5:Pacht\n0:\n4:B\x81ro\n"
      "3:a:b\n0:\n3:3:x\n4:Auto\n",
      encodeDisketteChangeNote(marchNote()));
}

// The full diskette's log digest comes in a second version of the form,
// on the line after it; the rest is the first version's.
TEST(DisketteChangeNote, ALogDigestMakesTheSecondVersion) {
  DisketteChangeNote note = marchNote();
  books::Digest digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) {
    // The cast wraps at 256: i = 15 gives ff and i = 16 gives 00. The second half thus shows that
    // bytes below 10 hex keep their leading zero.
    digest[i] = static_cast<std::uint8_t>(0xF0 + i);
  }
  note.logDigest = digest;
  const std::string first = encodeDisketteChangeNote(marchNote());
  const std::string second = encodeDisketteChangeNote(note);
  EXPECT_EQ(
      "kassabuch diskette change 2\n"
      "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff"
      "000102030405060708090a0b0c0d0e0f\n" +
          first.substr(first.find('\n') + 1),
      second);
  std::optional<DisketteChangeNote> read = decodeDisketteChangeNote(second);
  ASSERT_TRUE(read);
  expectSameNote(note, *read);

  // A note a run of the program before the log left behind.
  read = decodeDisketteChangeNote(first);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->logDigest);
  expectSameNote(marchNote(), *read);
}

TEST(DisketteChangeNote, EveryValueReadsBackExactly) {
  DisketteChangeNote note = marchNote();
  // 0.1 + 0.2 is not the double nearest to 0.3, so a total written with too few digits would read
  // back as a different value.
  note.totals = {0.1 + 0.2, -250.25};
  // The explicit length of 6 keeps the leading zero byte, which would otherwise end the string at
  // once. Line ends and a colon inside a text must not end the field.
  note.date = std::string("\0\n1\r\n:", 6);
  note.centres.centre(2).headingLine[1] = std::string(14, '\n');
  std::optional<DisketteChangeNote> read =
      decodeDisketteChangeNote(encodeDisketteChangeNote(note));
  ASSERT_TRUE(read);
  expectSameNote(note, *read);

  note.centres.centreCount = 0;
  read = decodeDisketteChangeNote(encodeDisketteChangeNote(note));
  ASSERT_TRUE(read);
  expectSameNote(note, *read);

  note.centres.centreCount = books::kMaxCentres;
  read = decodeDisketteChangeNote(encodeDisketteChangeNote(note));
  ASSERT_TRUE(read);
  expectSameNote(note, *read);
}

TEST(DisketteChangeNote, ANoteCutShortOrOfAnotherFormIsNone) {
  DisketteChangeNote withDigest = marchNote();
  withDigest.logDigest = books::sha256("log");
  for (const DisketteChangeNote& note : {marchNote(), withDigest}) {
    const std::string whole = encodeDisketteChangeNote(note);
    // Every proper prefix is tried, down to the empty text and up to the note lacking just its
    // last line feed. One byte too many is refused as well.
    for (std::size_t size = 0; size < whole.size(); ++size) {
      SCOPED_TRACE(size);
      EXPECT_FALSE(decodeDisketteChangeNote(whole.substr(0, size)));
    }
    EXPECT_FALSE(decodeDisketteChangeNote(whole + "\n"));
  }
  const std::string front =
      "kassabuch diskette change 1\n4:M\x8ERZ\n1000\n450.5\n6:28.03.\n";
  for (const char* count : {"17", "-1", "1.5", "nan", ""}) {
    SCOPED_TRACE(count);
    EXPECT_FALSE(decodeDisketteChangeNote(front + count + "\n"));
  }
  // The same front with a count of 0 is a complete note, so the refusals above are not due to the
  // front.
  EXPECT_TRUE(decodeDisketteChangeNote(front + "0\n"));
  // The second version without its digest line, and a version to come.
  EXPECT_FALSE(decodeDisketteChangeNote(
      "kassabuch diskette change 2\n4:M\x8ERZ\n1000\n450.5\n6:28.03.\n0\n"));
  EXPECT_FALSE(decodeDisketteChangeNote(
      "kassabuch diskette change 3\n4:M\x8ERZ\n1000\n450.5\n6:28.03.\n0\n"));
  EXPECT_FALSE(decodeDisketteChangeNote(
      "kassabuch diskette change 1\n4:M\x8ERZ\ninf\n450.5\n6:28.03.\n0\n"));
}

TEST(DisketteChangeNote, EachMonthHasANoteOfItsOwn) {
  EXPECT_EQ("diskette-change-01",
            entry::disketteChangeNoteName(books::monthNameOf(1)));
  EXPECT_EQ("diskette-change-03", entry::disketteChangeNoteName("MÄRZ"_cp));
  EXPECT_EQ("diskette-change-12",
            entry::disketteChangeNoteName(books::monthNameOf(12)));
  // A name that isNoteName did not accept would not count as a note on the drive, so all twelve
  // are tried.
  for (int month = 1; month <= 12; ++month) {
    EXPECT_TRUE(diskette::isNoteName(
        entry::disketteChangeNoteName(books::monthNameOf(month))));
  }
}

}  // namespace
