// Numbers as text, the way the old runtime wrote and read them, and the
// numeric pictures of the screens and printouts. Pure functions: no I/O,
// no locale, nothing thrown.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

/// The plain number text: a blank for zero and positive values or "-" for
/// negative ones, then the digits; no decimal point for whole values, else
/// "." and only the decimals needed, and no "0" before the point when the
/// magnitude is below 1 (0.5 gives " .5", -0.05 gives "-.05"). The digits
/// are the shortest that read back as the same double, rounded to 16
/// significant digits when that form is longer. Never an exponent.
std::string numberText(double value);
/// The same for a single-precision value: at most 7 significant digits.
std::string numberTextSingle(float value);
/// numberText followed by one blank: a number written as an output item.
std::string numberItem(double value);
/// The shortest decimal that std::from_chars reads back as the same double,
/// never with an exponent: "1000.5", "-3.25", "1000000", "0.1". For
/// figures another program reads back exactly, not for the screen.
std::string shortestDecimal(double value);

/// The decimal whole number `text` is, digits only with an optional "-",
/// nothing before or after them, when it lies from `low` to `high`;
/// nullopt otherwise. For settings and options, which take no loose text.
std::optional<long> wholeNumber(std::string_view text, long low, long high);

/// The number a text stands for: leading blanks skipped, an optional sign,
/// digits with at most one decimal point, up to the first character that
/// cannot continue the number; 0 when the text has no such beginning.
double numberValue(std::string_view text);

/// `value` in a picture of "#" digit positions with at most one ".",
/// followed by characters written as they stand ("########.## )"). The
/// value is rounded to the picture's decimals (half away from zero on its
/// shortest decimal form) and right-aligned; a magnitude below 1 shows one
/// "0" before the point; "-" takes one digit position; a value that does
/// not fit is written in full after a "%".
std::string formatPicture(double value, std::string_view picture);

/// The decimal form of `value` rounded to `decimals` places, as
/// formatPicture writes it before alignment ("-12.30", "0.50", "1234").
std::string fixedText(double value, int decimals);

}  // namespace base
