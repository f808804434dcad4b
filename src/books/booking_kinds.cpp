#include "books/booking_kinds.h"

#include <cmath>

#include "base/number_text.h"

namespace books {
namespace {

// The number value of a key as journal entry stores a typed one ("3 ",
// "12", " 7"), without parsing it as a number: the readers of a whole
// year ask it of every expenditure. -1 for any other key.
int plainKey(std::string_view key) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (key.size() != 2) return -1;
  if (digit(key[0]) && digit(key[1])) return (key[0] - '0') * 10 + key[1] - '0';
  if (digit(key[0]) && key[1] == ' ') return key[0] - '0';
  if (key[0] == ' ' && digit(key[1])) return key[1] - '0';
  return -1;
}

}  // namespace

std::optional<int> centreOfKey(std::string_view allocationKey) {
  if (int key = plainKey(allocationKey); key >= 0) {
    if (key == 0) return std::nullopt;
    return key;
  }
  // The number value, as the printed distribution reads the key; the "*"
  // mark and a blank key read as 0.
  double number = base::numberValue(allocationKey);
  if (number < 1 || number > 99 || number != std::floor(number)) {
    return std::nullopt;
  }
  return static_cast<int>(number);
}

std::optional<int> costCentreOf(const JournalRecord &booking) {
  if (isReceipt(booking)) return std::nullopt;
  return centreOfKey(booking.allocationKey);
}

std::optional<int> distributedCentreOf(const JournalRecord &booking,
                                       int maxCentre) {
  std::optional<int> centre = costCentreOf(booking);
  if (!centre || *centre > maxCentre) return std::nullopt;
  return centre;
}

JournalRecord carryOverBooking(std::string_view date, double balance) {
  JournalRecord booking;
  booking.date = std::string(date.substr(0, layout::kDateLength));
  booking.text = std::string(kCarryOverText);
  booking.kind = "E";
  booking.amount = balance;
  booking.receiptNo = std::string(kCarryOverReceiptNo);
  booking.vatKey = "0";
  booking.allocationKey = "*";
  booking.vatAmount = 0;
  booking.assignment = std::string(layout::kAssignmentLength, '\0');
  return booking;
}

}  // namespace books
