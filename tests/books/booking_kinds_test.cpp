/*
 * Checks how a booking's kind, key and record number decide its treatment: as a receipt, under a
 * cost centre, or as the carry-over from before. Bookings are built as records and handed to the
 * rule functions, whose answers are compared side by side where two rules differ.
 */
#include "books/booking_kinds.h"

#include <gtest/gtest.h>

#include "support/month_file.h"

namespace {

// The two receipt rules disagree only on kinds journal entry never
// writes; there each keeps its own figures.
TEST(BookingKinds, ReceiptRulesOfTheReadersAndOfTheHeaderTotals) {
  struct KindCase {
    const char *kind;
    bool listedAsReceipt;
    bool headerReceipt;
  };
  const KindCase cases[] = {
      {"E", true, true},  {"A", false, false}, {"X", false, true},
      {" ", false, true}, {"e", false, true},
  };
  for (const KindCase &c : cases) {
    SCOPED_TRACE(c.kind);
    auto booking = fixture::record({"1", "1", "x", c.kind, 1, "0", 0});
    EXPECT_EQ(c.listedAsReceipt, books::isReceipt(booking));
    EXPECT_EQ(c.headerReceipt, books::addsToHeaderReceipts(c.kind));
  }
}

// Blanks around the number and leading zeros do not matter, but a value below 1 names no centre,
// so 00 and .5 give none. The limit of 16 binds only the distribution: 17 is still exported.
TEST(BookingKinds, CostCentreByTheNumberValueOfTheKey) {
  struct KeyCase {
    const char *kind;
    const char *key;
    std::optional<int> exported;
    std::optional<int> distributed;
  };
  const KeyCase cases[] = {
      {"A", "12", 12, 12},
      {"A", " 3", 3, 3},
      {"A", "3 ", 3, 3},
      {"A", "07", 7, 7},
      {"A", "1.", 1, 1},
      {"A", "00", std::nullopt, std::nullopt},
      {"A", "16", 16, 16},
      // Beyond the sixteen columns of the distribution.
      {"A", "17", 17, std::nullopt},
      {"A", "99", 99, std::nullopt},
      {"A", "* ", std::nullopt, std::nullopt},
      {"A", "  ", std::nullopt, std::nullopt},
      {"A", "0 ", std::nullopt, std::nullopt},
      {"A", ".5", std::nullopt, std::nullopt},
      // A receipt's key can hold a number left from an earlier booking.
      {"E", " 3", std::nullopt, std::nullopt},
  };
  for (const KeyCase &c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " '" + c.key + "'");
    auto booking = fixture::record({"1", "1", "x", c.kind, 1, "0", 0, c.key});
    EXPECT_EQ(c.exported, books::costCentreOf(booking));
    EXPECT_EQ(c.distributed, books::distributedCentreOf(booking, 16));
  }
}

// Encoding and decoding again shows what the stored record keeps: the date is cut to eight
// characters, 28.02.2024 to 28.02.20.
TEST(BookingKinds, CarryOverBookingIsKnownOnlyAsRecordTwo) {
  books::JournalRecord carried = books::decodeBooking(
      books::encodeBooking(books::carryOverBooking("28.02.2024", 550)));
  EXPECT_EQ("28.02.20", carried.date);
  EXPECT_TRUE(books::isReceipt(carried));
  // Built by count, because a literal of zero bytes would compare as empty text.
  EXPECT_EQ(std::string(5, '\0'), carried.assignment);
  EXPECT_TRUE(books::isCarryOverBooking(2, carried));
  // The same content at another record number is an ordinary booking.
  EXPECT_FALSE(books::isCarryOverBooking(3, carried));
}

}  // namespace
