// Month files for the tests, built from bookings as the month file gives
// them back (code page 437 texts filled with blanks to their field
// lengths). Two months are kept here for several tests: a March that holds
// one of each kind the exports must get right, and a cycle of eight
// bookings from which the listings' expected files in tests/golden were
// worked out.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "books/booking_kinds.h"
#include "books/cost_centre_table.h"
#include "books/month_journal.h"
#include "books/vat.h"

namespace fixture {

inline std::string field(std::string_view text, std::size_t length) {
  std::string out(text.substr(0, length));
  out.resize(length, ' ');
  return out;
}

/// A booking's fields; texts in code page 437 (the _cp literal).
struct RecordFields {
  std::string_view date;
  std::string_view receiptNo;
  std::string_view text;
  std::string_view kind;
  double amount;
  std::string_view vatKey;
  double vatAmount;
  std::string_view allocationKey = "  ";
  std::string_view assignment = "";
};

inline books::JournalRecord record(const RecordFields& b) {
  namespace l = books::layout;
  books::JournalRecord r;
  r.date = field(b.date, l::kDateLength);
  r.receiptNo = field(b.receiptNo, l::kReceiptNoLength);
  r.text = field(b.text, l::kTextLength);
  r.kind = field(b.kind, l::kKindLength);
  r.amount = b.amount;
  r.vatKey = field(b.vatKey, l::kVatKeyLength);
  r.vatAmount = b.vatAmount;
  r.allocationKey = field(b.allocationKey, l::kAllocationKeyLength);
  r.assignment = field(b.assignment, l::kAssignmentLength);
  return r;
}

/// The carry-over booking as journal entry writes it, read back.
inline books::JournalRecord carryOver(std::string_view date, double amount) {
  return books::decodeBooking(
      books::encodeBooking(books::carryOverBooking(date, amount)));
}

inline constexpr long kRecordBytes = static_cast<long>(diskette::kRecordSize);

inline std::string recordBytes(const diskette::Record& record) {
  return std::string(reinterpret_cast<const char*>(record.data()),
                     record.size());
}

/// The header journal entry leaves after storing `bookings`: nextRecord
/// past them and both totals counted.
inline books::JournalHeader countedHeader(
    const std::vector<books::JournalRecord>& bookings) {
  books::RunningTotals totals;
  for (const books::JournalRecord& b : bookings) totals.add(b.kind, b.amount);
  books::JournalHeader header;
  header.nextRecord = static_cast<double>(bookings.size() + 2);
  header.totalReceipts = totals.receipts;
  header.totalExpenditures = totals.expenditures;
  return header;
}

/// The bytes of a month file: `header`, then `bookings` from record 2.
/// A header's nextRecord of 0 is set just past the bookings.
inline std::string monthFile(const std::vector<books::JournalRecord>& bookings,
                             books::JournalHeader header = {}) {
  if (header.nextRecord == 0) {
    header.nextRecord = static_cast<double>(bookings.size() + 2);
  }
  std::string bytes;
  bytes.reserve((bookings.size() + 1) * diskette::kRecordSize);
  bytes += recordBytes(books::encodeHeader(header));
  for (const books::JournalRecord& b : bookings) {
    bytes += recordBytes(books::encodeBooking(b));
  }
  return bytes;
}

// --- the exports' March ---------------------------------------------------

/// Records 2 to 9 of a March.
inline std::vector<books::JournalRecord> marchBookings() {
  using namespace base::literals;
  return {
      carryOver("28.02.", 1500.5),
      record({"1", "12", "Kassa; \"Bar\"", "E", 119.99, "2", 20, "  ", "G"}),
      record({"02.03.", "A-7", "Büromaterial"_cp, "A", 12.345, "2", 2.06, " 1",
              "W"}),
      record({"3", "13", "Storno", "E", -50, "1", -4.55}),
      record({"15.03.", "99999", "Miete", "A", 1000, "3", 242.42, "2"}),
      record({"20", "", "Porto händisch"_cp, "A", 7.5, " ", 1.23, "* "}),
      record({"31", "14", "Ware", "E", 110, "1", 10}),
      record({"31", "15", "Tageslosung", "E", 0.1, "0", 0, "  "}),
  };
}

/// Records 2 to 11 of an April of what the exports must keep apart:
/// receipt numbers a spreadsheet would read as numbers, texts with ";",
/// quotes and umlauts, negative and three-decimal amounts, a hand-typed
/// VAT, a key the program never writes, a cost centre beyond those set
/// up, a day that cannot be read and one that April does not have.
inline std::vector<books::JournalRecord> aprilBookings() {
  using namespace base::literals;
  return {
      carryOver("31.03.", 660.745),
      record({"1", "(1)", "Losung; bar", "E", 250.5, "2", 41.75, "  ", "G"}),
      record({"1", "1)2", "\"Öl\" & Gas"_cp, "A", 33.333, "2", 5.56, " 1"}),
      record({"xx", "3", "Größe ÄÖÜß"_cp, "E", -20.005, "1", -1.82}),
      record({"31", "4", "Miete April", "A", 800, "0", 0, "2"}),
      record({"15", "5", "Porto händisch"_cp, "A", 4.2, " ", 0.7, "* "}),
      record({"16", "6", "Fremdschlüssel"_cp, "E", 12, "7", 1}),
      record({"17", "7", "Kst 20", "A", 5.5, "2", 0.92, "20"}),
      record({"30.04.", "A-9", "=SUMME(1)", "E", 0.015, "0", 0}),
      record({"30", "0012", "-5 Rabatt", "A", -5, "2", -0.83, " 2", "W"}),
  };
}

/// Two cost centres with short names as "A:KURZ" gives them back.
inline books::CostCentreTable twoCentres() {
  using namespace base::literals;
  books::CostCentreTable table;
  table.centreCount = 2;
  table.centre(1).shortName = "BÜRO  "_cp;
  table.centre(2).shortName = "Miete";
  return table;
}

// --- the listings' cycle --------------------------------------------------

/// Eight bookings: receipts and expenditures, negative amounts, a
/// hand-typed VAT amount with a blank key.
inline constexpr std::array<RecordFields, 8> kCycle = [] {
  using namespace base::literals;
  return std::array<RecordFields, 8>{{
      {"01.03.", "1", "Tageslosung", "E", 1200.00, "2", 200.00, "", "G"},
      {"02.03.", "2", "Büromaterial"_cp, "A", 36.50, "2", 6.08, "3", "W"},
      {"03.03.", "3", "Storno Losung", "E", -50.00, "2", -8.33, "", "G"},
      {"05.03.", "A17", "Miete März"_cp, "A", 4500.00, "0", 0.00, "1", ""},
      {"07.03.", "4", "Zeitschriften", "E", 12.30, "1", 1.12, "", ""},
      {"10.03.", "5", "Porto", "A", 0.45, "0", 0.00, "12", "W"},
      {"12.03.", "6", "Warenverkauf", "E", 123456.78, "3", 29928.92, "", "G"},
      {"15.03.", "7", "Korrektur", "A", -20.00, " ", -3.33, "2", ""},
  }};
}();

/// Calls `take` with each of `count` bookings: the carry-over booking of
/// 5000 first when asked, then the cycle from its start.
template <typename Take>
void forEachCycleBooking(int count, bool withCarryOver, Take take) {
  int taken = 0;
  if (withCarryOver && count > 0) {
    take(carryOver("28.02.", 5000));
    ++taken;
  }
  for (std::size_t i = 0; taken < count; ++i, ++taken) {
    take(record(kCycle[i % kCycle.size()]));
  }
}

inline std::vector<books::JournalRecord> cycleBookings(int count,
                                                       bool withCarryOver) {
  std::vector<books::JournalRecord> bookings;
  forEachCycleBooking(count, withCarryOver, [&](books::JournalRecord b) {
    bookings.push_back(std::move(b));
  });
  return bookings;
}

/// monthFile(cycleBookings(count, withCarryOver)), built booking by
/// booking: a full month held as records first took twice the memory of
/// its file, more than the printouts measured beside it.
inline std::string cycleMonthFile(int count, bool withCarryOver) {
  const std::size_t bookings = count > 0 ? static_cast<std::size_t>(count) : 0;
  books::JournalHeader header;
  header.nextRecord = static_cast<double>(bookings + 2);
  std::string bytes;
  bytes.reserve((bookings + 1) * diskette::kRecordSize);
  bytes += recordBytes(books::encodeHeader(header));
  forEachCycleBooking(count, withCarryOver, [&](const books::JournalRecord& b) {
    bytes += recordBytes(books::encodeBooking(b));
  });
  return bytes;
}

}  // namespace fixture
