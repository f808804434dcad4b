// The booking being entered in journal entry. Its values live for the whole
// run: date, receipt number and VAT key are offered again for the next
// booking, and a booking broken off with "E" is offered again the next time
// journal entry runs, for whatever month. Texts are code page 437 as typed.
#pragma once

#include <string>

namespace ui {

struct BookingDraft {
  std::string date;
  std::string receipt;
  std::string amountText;
  std::string vatKey;
  double vatAmount = 0;
  /// The VAT amount was typed by hand; cleared only when a booking is
  /// stored.
  bool vatByHand = false;
  /// The hand-typed amount, single precision as the old program kept it.
  float handVat = 0;
  std::string kind;
  std::string text;
  std::string assignment;
  std::string allocationKey;
};

}  // namespace ui
