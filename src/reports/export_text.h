// Texts of the month file as the exports write them: UTF-8 (the file holds
// code page 437), without the blanks that fill a field, and in the forms
// csv and the account names need. Pure: no I/O, nothing thrown.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "books/booking_dates.h"
#include "books/cost_centre_table.h"

namespace reports {

/// A text field as UTF-8 without its filling blanks (and zero bytes) at
/// the end; control bytes appear as the PC screen shows them.
std::string fieldText(const std::string& cp437);

/// How many characters the UTF-8 text shows: its bytes less the
/// continuation bytes, so columns line up after "Übertrag".
std::size_t textWidth(std::string_view utf8);

/// The field as RFC 4180 wants it: quoted, with doubled quotes, when it
/// holds ";", '"', CR or LF.
std::string csvField(const std::string& text);
void appendCsvField(std::string& out, std::string_view text);

/// The text in double quotes, each quote inside doubled, whatever it
/// holds: the form of every text in a DATEV batch and an audit table.
void appendQuoted(std::string& out, std::string_view text);

/// A decimal text with a comma for its point ("12,345").
std::string withComma(std::string decimal);

/// The short name of cost centre `centre` (UTF-8, no blanks at either
/// end); empty beyond the centres set up.
std::string shortNameOf(const books::CostCentreTable& centres, int centre);

/// For a date field that names no day: "record N: the date "xx" names no
/// day of the month; booked on 2024-03-31" (UTF-8, no line end, in the
/// language of LC_MESSAGES), so the reader is told which record it was.
std::optional<std::string> dateWarning(books::BookingDates& dates,
                                       std::string_view typed, long record);

/// The UTF-8 byte-order mark some spreadsheets need to read umlauts.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace reports
