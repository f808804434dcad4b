// The number value of a typed amount (the gross amount and the hand-typed
// VAT amount of journal entry). It is the console's number value with two
// exceptions, so that what is booked is what the operator meant:
//  - a decimal comma counts as the point when the text has no point, so
//    "12,50" is 12.5 and not 12 (the last-entry block shows "12,50");
//  - a text holding both a point and a comma ("1.234,56"), and a value the
//    month file's 8-byte number cannot hold, have no value at all.
// Pure: no I/O, nothing thrown.
#pragma once

#include <optional>
#include <string_view>

namespace books {

/// The value of `text`, or nullopt when it must be refused. A text
/// without a leading number is 0, as before.
std::optional<double> amountValue(std::string_view text);

}  // namespace books
