// Bookings as the month file gives them back (code page 437 texts filled
// with blanks to their field lengths), and a month that holds one of each
// kind the exports must get right.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "books/cost_centre_table.h"
#include "books/month_journal.h"

namespace fixture {

inline std::string field(std::string_view text, std::size_t length) {
  std::string out(text.substr(0, length));
  out.resize(length, ' ');
  return out;
}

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

/// The carry-over booking as journal entry writes it; its assignment was
/// never set and reads as zero bytes.
inline books::JournalRecord carryOver(std::string_view date, double amount) {
  using namespace base::literals;
  books::JournalRecord r = record(
      {date, "übern"_cp, "übertrag - Disk"_cp, "E", amount, "0", 0, "* "});
  r.assignment = std::string(books::layout::kAssignmentLength, '\0');
  return r;
}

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

/// Two cost centres with short names as "A:KURZ" gives them back.
inline books::CostCentreTable twoCentres() {
  using namespace base::literals;
  books::CostCentreTable table;
  table.centreCount = 2;
  table.centre(1).shortName = "BÜRO  "_cp;
  table.centre(2).shortName = "Miete";
  return table;
}

}  // namespace fixture
