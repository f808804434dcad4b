// The settings and their text: one "key = value" a line, "#" at the start
// of a line or after a blank starts a comment. Keys: drive_a (the
// directory standing for drive A:), printer (a file or device path,
// "|command" or "pdf:DIR"), pause_count_us (microseconds per pause count),
// password_hash (an Argon2id string), vat_rates (the VAT keys' rates by
// period, books/vat_rates.h), books_year (the year drive A: holds),
// opening_cash (the cash brought into the year, an amount), the datev_
// keys of datev_settings.h and audit_supplier_name, audit_supplier_location
// and audit_supplier_comment (who hands over the audit export: UTF-8 text
// without control characters). A missing key takes its delivered value; an
// unknown key or a malformed line is an error that names the line.
// Nothing here touches a file: settings_file.h reads and writes the file,
// settings_places.h says where it and the delivered paths are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/status.h"
#include "books/vat_rates.h"
#include "reports/audit_index.h"
#include "reports/datev_batch.h"

namespace app {

struct Settings {
  std::string driveA;
  std::string printer;
  long pauseCountUs = 500;
  std::string passwordHash;
  /// Rates that journal entry can show: each period's fits the entry
  /// screen (entry/vat_legend.h).
  books::VatRates vatRates{};
  /// 1 to 9999; 0 when not set, which is the current year.
  int booksYear = 0;
  /// The cash brought forward into the year (opening_cash): where `year`
  /// and `check` start the running cash.
  double openingCash = 0;
  /// The DATEV batch's numbers and accounts (the datev_ keys).
  reports::DatevSettings datev{};
  /// The audit_supplier_ keys; empty texts where not set.
  reports::DataSupplier auditSupplier{};
  bool operator==(const Settings&) const = default;
};

struct ParsedSettings {
  Settings settings;
  bool hasPasswordHash = false;
};
/// `text` for a message on a terminal: control bytes, C1 controls and
/// bytes that are not UTF-8 written as \xHH, so settings text quoted in an
/// error can never steer the terminal.
std::string printableText(std::string_view text);

/// An amount as opening_cash and --opening take it: digits with at most
/// one decimal point or comma ("1234.56", "1234,56", "-80"), a sign in
/// front allowed, no group marks; its value is that of an amount typed
/// into journal entry. nullopt for anything else.
std::optional<double> cashAmount(std::string_view text);

/// Pure. Missing keys take `delivered`'s values; a text that is not sound
/// is kExitWrongUse with what is wrong ("line 3: ..."). A value in double
/// quotes is taken exactly, with \" \\ \n \t and \xHH inside; settingsText
/// quotes the values that would not read back unquoted (" #" in a path,
/// blanks at an end). A password_hash that is not one names
/// `setPasswordCommand` as what sets it.
Outcome<ParsedSettings> parseSettings(
    std::string_view text, const Settings& delivered,
    std::string_view setPasswordCommand = "kassabuch --set-password");
/// The year drive A: holds: books_year, or `currentYear` when not set.
int booksYearOf(const Settings& settings, int currentYear);

/// A whole settings file for `settings`, with a comment on each key;
/// books_year only when it is set.
std::string settingsText(const Settings& settings);
/// `text` with its password_hash line set to `hash` (appended when there
/// is none, later duplicates removed); every other line kept as it was.
std::string withPasswordHash(std::string_view text, std::string_view hash);

}  // namespace app
