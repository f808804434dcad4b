// Month files for the journal listing tests: a cycle of eight bookings
// (receipts and expenditures, negative amounts, a hand-typed VAT amount
// with a blank key), optionally led by the carry-over booking of a month
// continued on a fresh diskette. The expected files in tests/golden were
// worked out from these bookings.
#pragma once

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "books/month_journal.h"

namespace fixture {

struct Booking {
  const char *date;
  const char *receiptNo;
  const char *text;  // UTF-8
  const char *kind;
  double amount;
  const char *vatKey;
  double vatAmount;
  const char *assignment;
  const char *allocationKey;
};

inline constexpr std::array<Booking, 8> kCycle = {{
    {"01.03.", "1", "Tageslosung", "E", 1200.00, "2", 200.00, "G", ""},
    {"02.03.", "2", "Büromaterial", "A", 36.50, "2", 6.08, "W", "3"},
    {"03.03.", "3", "Storno Losung", "E", -50.00, "2", -8.33, "G", ""},
    {"05.03.", "A17", "Miete März", "A", 4500.00, "0", 0.00, "", "1"},
    {"07.03.", "4", "Zeitschriften", "E", 12.30, "1", 1.12, "", ""},
    {"10.03.", "5", "Porto", "A", 0.45, "0", 0.00, "W", "12"},
    {"12.03.", "6", "Warenverkauf", "E", 123456.78, "3", 29928.92, "G", ""},
    {"15.03.", "7", "Korrektur", "A", -20.00, " ", -3.33, "", "2"},
}};

inline books::JournalRecord toRecord(const Booking &b) {
  books::JournalRecord r;
  r.date = b.date;
  r.receiptNo = base::utf8ToCp437(b.receiptNo).value();
  r.text = base::utf8ToCp437(b.text).value();
  r.kind = b.kind;
  r.amount = b.amount;
  r.vatKey = b.vatKey;
  r.vatAmount = b.vatAmount;
  r.assignment = b.assignment;
  r.allocationKey = b.allocationKey;
  return r;
}

inline std::string recordBytes(const diskette::Record &record) {
  return std::string(reinterpret_cast<const char *>(record.data()),
                     record.size());
}

/// The carry-over booking as the diskette continuation writes it: the
/// balance 5000 brought forward, fields 8 and 10 left as zero bytes.
inline std::string carryOverRecord() {
  books::JournalRecord r;
  r.date = "28.02.";
  r.text = base::utf8ToCp437("übertrag - Disk").value();
  r.kind = "E";
  r.amount = 5000;
  r.receiptNo = base::utf8ToCp437("übern").value();
  r.vatKey = "0";
  r.allocationKey = "* ";
  r.vatAmount = 0;
  diskette::Record record = books::encodeBooking(r);
  for (std::size_t i = books::layout::kAssignment;
       i < books::layout::kAssignment + books::layout::kAssignmentLength; ++i) {
    record[i] = 0;
  }
  return recordBytes(record);
}

/// A month file of `count` bookings: the carry-over booking first when
/// asked, then the cycle from its start.
inline std::string monthFile(int count, bool withCarryOver) {
  std::string bookings;
  int written = 0;
  if (withCarryOver && count > 0) {
    bookings += carryOverRecord();
    ++written;
  }
  for (int i = 0; written < count; ++i, ++written) {
    bookings += recordBytes(books::encodeBooking(toRecord(kCycle[i % 8])));
  }
  books::JournalHeader header;
  header.nextRecord = count + 2;
  return recordBytes(books::encodeHeader(header)) + bookings;
}

}  // namespace fixture
