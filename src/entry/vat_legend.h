// The VAT keys as journal entry names them: the legend in the frame's
// right corner, one row a key ("1 = 19%"), and the error text of a key
// that does not exist ("USt-Satz: 0=USt-frei 1=7% 2=19% 3=0%"), both at
// the rates of the month being booked. The delivered rates give the texts
// the screen always had. The texts are plain ASCII, so code page 437 as
// they stand. Pure: no I/O, nothing thrown.
#pragma once

#include <cstddef>
#include <string>

#include "books/vat_rates.h"

namespace entry {

/// The room of a key's line in the legend: as wide as "0 = frei", which
/// leaves one blank before the frame's right edge.
inline constexpr std::size_t kLegendWidth = 8;
/// The room of the error frame's message, columns 40 to 77.
inline constexpr std::size_t kVatKeyMessageWidth = 38;

/// "1 = 10%": the legend's line of key 1 to 3.
/// Requires: 1 <= key <= 3.
std::string legendLine(int key, const books::KeyRates& rates);

/// "USt-Satz: 0=USt-frei 1=10% 2=20% 3=32%".
std::string vatKeyMessage(const books::KeyRates& rates);

/// Whether the legend's three lines and the error text fit their room:
/// a rate of at most three characters ("5,5", "19"), and at most six for
/// the three together.
bool fitsEntryScreen(const books::KeyRates& rates);

}  // namespace entry
