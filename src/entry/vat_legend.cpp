/*
 * Builds the VAT texts from the rates of keys 1 to 3, key 1 standing at index 0, and measures
 * those same texts against their screen widths.
 */
#include "entry/vat_legend.h"

#include <string_view>

namespace entry {

std::string legendLine(int key, const books::KeyRates& rates) {
  return std::to_string(key) + " = " +
         books::rateText(rates[static_cast<std::size_t>(key - 1)]) + "%";
}

std::string vatKeyMessage(const books::KeyRates& rates) {
  std::string text = "USt-Satz: 0=USt-frei";
  for (int key = 1; key <= 3; ++key) {
    text += " " + std::to_string(key) + "=" +
            books::rateText(rates[static_cast<std::size_t>(key - 1)]) + "%";
  }
  return text;
}

bool fitsEntryScreen(const books::KeyRates& rates) {
  for (int key = 1; key <= 3; ++key) {
    if (legendLine(key, rates).size() > kLegendWidth) return false;
  }
  // Fixed text takes 20 characters plus 4 a key, 32 in all, which leaves 6 of 38 for the rates.
  return vatKeyMessage(rates).size() <= kVatKeyMessageWidth;
}

}  // namespace entry
