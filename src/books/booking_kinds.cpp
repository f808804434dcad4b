#include "books/booking_kinds.h"

#include <cmath>

#include "base/number_text.h"

namespace books {

std::optional<int> costCentreOf(const JournalRecord &booking) {
  if (isReceipt(booking)) return std::nullopt;
  // The number value, as the printed distribution reads the key; the "*"
  // mark and a blank key read as 0.
  double number = base::numberValue(booking.allocationKey);
  if (number < 1 || number > 99 || number != std::floor(number)) {
    return std::nullopt;
  }
  return static_cast<int>(number);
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
