/*
 * Turns the text of the settings into a Settings value and back. parseSettings starts from the
 * delivered settings and takes the text line by line: the comment and outer blanks are cut off,
 * takeLine splits key from value and undoes the quoting, and takeSetting checks the value and
 * stores it. The first fault ends the parse with a refused Status that travels up unchanged except
 * for the line number put before it. settingsText writes the same keys with quoting that valueOf
 * can undo, while withPasswordHash edits existing text in place so that its other lines and
 * comments survive.
 */
#include "app/settings.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "app/datev_settings.h"
#include "app/password_hash.h"
#include "base/number_text.h"
#include "base/translation.h"
#include "books/amount_input.h"
#include "books/exact_decimal.h"
#include "entry/vat_legend.h"

namespace app {
namespace {

// Reading and writing share these key names, so a key renamed here changes in both, but settings
// already stored under the old name are then refused as an unknown key.
constexpr std::string_view kDriveKey = "drive_a";
constexpr std::string_view kPrinterKey = "printer";
constexpr std::string_view kPauseKey = "pause_count_us";
constexpr std::string_view kHashKey = "password_hash";
constexpr std::string_view kVatRatesKey = "vat_rates";
constexpr std::string_view kBooksYearKey = "books_year";
constexpr std::string_view kOpeningCashKey = "opening_cash";
constexpr std::string_view kSupplierNameKey = "audit_supplier_name";
constexpr std::string_view kSupplierLocationKey = "audit_supplier_location";
constexpr std::string_view kSupplierCommentKey = "audit_supplier_comment";
constexpr int kLastYear = 9999;
// 7000 counts of one second each already make a two-hour pause.
constexpr long kLargestPauseCount = 1'000'000;

// The result is a view into `text` and lives no longer than it does. "\r" counts as a blank so
// that lines ending in CR LF read like those ending in LF.
std::string_view trim(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A "#" starts a comment at the start of a line or after a blank, so a
// path like "/srv/kasse#2" keeps its "#". A quoted value ("daten #1") is
// not looked into.
std::string_view withoutComment(std::string_view line) {
  std::size_t equals = line.find('=');
  // Only a quote that is the first non-blank after the first "=" opens a quoted value; a quote
  // further on is an ordinary character, and a "#" after a blank still starts a comment there.
  std::size_t valueStart = equals == std::string_view::npos
                               ? std::string_view::npos
                               : line.find_first_not_of(" \t", equals + 1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (i == valueStart && line[i] == '"') {
      quoted = true;
    } else if (quoted) {
      if (line[i] == '\\') {
        // Skips the escaped character, so that \" does not end the quoted part and expose a later
        // "#" as a comment.
        ++i;
      } else if (line[i] == '"') {
        quoted = false;
      }
    } else if (line[i] == '#' &&
               (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      // In `printer = "a #1" # note` the first "#" lies inside the quotes and stays; the cut comes
      // at the second.
      return line.substr(0, i);
    }
  }
  return line;
}

// Whether `value` would not read back as itself unquoted: blanks at an
// end, a comment mark after a blank, a leading quote, a backslash or
// a control byte.
bool needsQuotes(std::string_view value) {
  // front() and back() below need at least one character, and an empty value reads back as empty
  // without quotes.
  if (value.empty()) return false;
  if (value.front() == ' ' || value.front() == '\t' || value.front() == '"' ||
      value.front() == '#' || value.back() == ' ' || value.back() == '\t') {
    return true;
  }
  for (std::size_t i = 0; i < value.size(); ++i) {
    auto b = static_cast<unsigned char>(value[i]);
    if (b < 0x20 || b == 0x7F || value[i] == '\\') return true;
    // i is at least 1 here, because a value that begins with "#" has already returned above.
    if (value[i] == '#' && (value[i - 1] == ' ' || value[i - 1] == '\t')) {
      return true;
    }
  }
  return false;
}

// The value as the settings file holds it: quoted, with \" \\ \n \t
// and \xHH inside, when it needs to be.
std::string quotedWhereNeeded(std::string_view value) {
  if (!needsQuotes(value)) return std::string(value);
  std::string out = "\"";
  for (char c : value) {
    auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (b < 0x20 || b == 0x7F) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      // The high half of the byte comes first: 0x1B becomes \x1b, which valueOf reads as 1 * 16 +
      // 11 = 27. Two digits are always written, so a digit following in the value is not drawn
      // into the escape.
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Takes both cases, though quotedWhereNeeded writes only small letters; -1 marks a character that
// is no hex digit.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A value as written after "=", without its comment and the blanks around
// it: a quoted one is read exactly, its escapes undone. nullopt when the
// quotes are broken (not closed, text after the closing one, a bad escape).
std::optional<std::string> valueOf(std::string_view text) {
  // Without a leading quote nothing is unescaped: a backslash typed in an unquoted value stands
  // for itself.
  if (text.empty() || text.front() != '"') return std::string(text);
  std::string value;
  for (std::size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      // The caller has trimmed the text, so the closing quote must be its very last character;
      // `"a" b` is refused rather than shortened to a.
      if (i + 1 != text.size()) return std::nullopt;
      return value;
    }
    if (c != '\\') {
      value += c;
      continue;
    }
    if (++i >= text.size()) return std::nullopt;
    switch (text[i]) {
      case '"':
      case '\\':
        value += text[i];
        break;
      case 'n':
        value += '\n';
        break;
      case 't':
        value += '\t';
        break;
      case 'x': {
        // i stands on the "x", so both digits must lie at i + 1 and i + 2 inside the text; "\x4"
        // followed directly by the closing quote fails because the quote is no hex digit.
        int high = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        value += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  // Reached only when the text ran out before a closing quote.
  return std::nullopt;
}

// The views point into `text`, which must outlive them. Empty lines are kept, so that
// parseSettings can count line numbers, but a final line end adds no extra line: "a\n\nb\n" gives
// a, an empty line and b.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Every fault of the text makes the settings unusable.
Status refused(std::string what) {
  return Status::failure(kExitWrongUse, std::move(what));
}

// Cuts the line just as parseSettings does, so a key inside a comment is not found; nullopt for
// blank lines and lines without "=".
std::optional<std::string> keyOf(std::string_view line) {
  std::string_view body = trim(withoutComment(line));
  auto equals = body.find('=');
  if (body.empty() || equals == std::string_view::npos) return std::nullopt;
  return std::string(trim(body.substr(0, equals)));
}

// One period's rates as the entry screen writes them: "5,5 10 20".
std::string ratesText(const books::KeyRates& rates) {
  std::string text;
  for (int tenths : rates) {
    if (!text.empty()) text += ' ';
    text += books::rateText(tenths);
  }
  return text;
}

// "2020-07-01", or the first period, which names no day.
std::string periodName(const books::VatPeriod& period) {
  if (period.year == 0) return base::tr("the first period");
  std::string year = std::to_string(period.year);
  // Pads the year to four digits, 800 to 0800. The min keeps the unsigned subtraction from
  // wrapping round when the year has more than four characters.
  std::string day =
      std::string(4 - std::min<std::size_t>(4, year.size()), '0') + year +
      (period.month < 10 ? "-0" : "-") + std::to_string(period.month) + "-01";
  return base::fill(base::tr("the period from {1}"), {day});
}

// Journal entry shows the rates of the month it books in its legend and
// in the error text of a wrong key, where they have a fixed room.
Status takeVatRates(std::string_view value, Settings& settings) {
  std::string error;
  std::optional<books::VatRates> rates = books::VatRates::parse(value, error);
  if (!rates) return refused(base::fill("{1}: {2}", {kVatRatesKey, error}));
  for (const books::VatPeriod& period : rates->periods()) {
    if (!entry::fitsEntryScreen(period.rates)) {
      return refused(base::fill(
          base::tr("{1}: the rates {2} of {3} do not fit the entry screen (a "
                   "rate of at most 3 characters, as 5,5 or 19, and 6 for "
                   "the three)"),
          {kVatRatesKey, ratesText(period.rates), periodName(period)}));
    }
  }
  // Stored only after every period has passed, so a refused value leaves the earlier rates as they
  // were.
  settings.vatRates = *rates;
  return {};
}

Status takeBooksYear(std::string_view value, Settings& settings) {
  // Zero is out of range because booksYear uses it for "not set"; see booksYearOf.
  std::optional<long> year = base::wholeNumber(value, 1, kLastYear);
  if (!year) {
    return refused(base::fill(base::tr("{1} must be a year from 1 to {2}"),
                              {kBooksYearKey, std::to_string(kLastYear)}));
  }
  settings.booksYear = static_cast<int>(*year);
  return {};
}

// The audit_supplier_ text that `key` names; nullptr for another key.
std::string* supplierText(std::string_view key, Settings& settings) {
  // The pointer returned leads into `settings`, so takeSetting can assign through it without
  // choosing the field again.
  reports::DataSupplier& supplier = settings.auditSupplier;
  return key == kSupplierNameKey       ? &supplier.name
         : key == kSupplierLocationKey ? &supplier.location
         : key == kSupplierCommentKey  ? &supplier.comment
                                       : nullptr;
}

// `value` as the setting `key` names.
Status takeSetting(std::string_view key, std::string_view value,
                   ParsedSettings& parsed,
                   std::string_view setPasswordCommand) {
  if (key == kDriveKey || key == kPrinterKey) {
    if (value.empty()) {
      return refused(base::fill(base::tr("{1} is empty"), {key}));
    }
    (key == kDriveKey ? parsed.settings.driveA : parsed.settings.printer) =
        std::string(value);
  } else if (key == kPauseKey) {
    std::optional<long> count = base::wholeNumber(value, 0, kLargestPauseCount);
    if (!count) {
      return refused(
          base::fill(base::tr("{1} must be a whole number from 0 to {2}"),
                     {kPauseKey, std::to_string(kLargestPauseCount)}));
    }
    parsed.settings.pauseCountUs = *count;
  } else if (key == kHashKey) {
    if (!app::looksLikePasswordHash(value)) {
      return refused(
          base::fill(base::tr("{1} is not an Argon2 hash (set it with {2})"),
                     {kHashKey, setPasswordCommand}));
    }
    parsed.settings.passwordHash = std::string(value);
    // passwordHash may already hold the delivered hash, so this flag is what tells a caller that
    // the text itself named one.
    parsed.hasPasswordHash = true;
  } else if (key == kOpeningCashKey) {
    std::optional<double> cash = cashAmount(value);
    if (!cash) {
      return refused(
          base::fill(base::tr("{1} must be an amount such as 1234.56 or "
                              "1234,56, without group marks"),
                     {kOpeningCashKey}));
    }
    parsed.settings.openingCash = *cash;
  } else if (key == kVatRatesKey) {
    return takeVatRates(value, parsed.settings);
  } else if (key == kBooksYearKey) {
    return takeBooksYear(value, parsed.settings);
  } else if (isDatevKey(key)) {
    return takeDatevSetting(key, value, parsed.settings.datev);
  } else if (std::string* text = supplierText(key, parsed.settings)) {
    // It goes into index.xml, where a control character is no text.
    if (printableText(value) != value) {
      return refused(base::fill(
          base::tr("{1} must be UTF-8 text without control characters"),
          {key}));
    }
    *text = std::string(value);
  } else {
    // The key is typed text and goes into a message, so printableText turns its control bytes into
    // visible escapes first.
    return refused(
        base::fill(base::tr("unknown key \"{1}\""), {printableText(key)}));
  }
  return {};
}

// One "key = value" line, without its comment and the blanks around it.
Status takeLine(std::string_view body, ParsedSettings& parsed,
                std::string_view setPasswordCommand) {
  // Splits at the first "=" only, so a value may contain more of them, as an encoded Argon2 hash
  // does in its parameters.
  auto equals = body.find('=');
  if (equals == std::string_view::npos) {
    return refused(base::tr("expected \"key = value\""));
  }
  std::string_view key = trim(body.substr(0, equals));
  std::optional<std::string> value = valueOf(trim(body.substr(equals + 1)));
  if (!value) {
    return refused(base::fill(
        base::tr("the quoted value of {1} is not closed, or has text after "
                 "its closing quote or a backslash not followed by \\ \" n "
                 "t or xHH"),
        {printableText(key)}));
  }
  return takeSetting(key, *value, parsed, setPasswordCommand);
}

}  // namespace

// Settles the form here before books::amountValue computes the value: an optional sign, at least
// one digit, then at most one mark with digits after it. "1.234,56" is refused because the part
// after the first mark, "234,56", is not all digits; ".5" and "5." fail too.
std::optional<double> cashAmount(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    digits.remove_prefix(1);
  }
  std::size_t mark = digits.find_first_of(".,");
  std::string_view whole = digits.substr(0, mark);
  std::string_view fraction =
      mark == std::string_view::npos ? "" : digits.substr(mark + 1);
  // True for an empty part as well, which is why the condition below tests for emptiness
  // separately.
  auto allDigits = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (whole.empty() || !allDigits(whole) || !allDigits(fraction) ||
      (mark != std::string_view::npos && fraction.empty())) {
    return std::nullopt;
  }
  return books::amountValue(text);
}

// Gives the text back unchanged exactly when nothing in it had to be escaped; takeSetting relies
// on this and compares the result with the input to detect control characters.
std::string printableText(std::string_view text) {
  std::string out;
  constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    // A UTF-8 character stays, but not one of the C1 controls (U+0080 to
    // U+009F), which terminals obey as ESC sequences.
    std::size_t length = b >= 0xC2 && b <= 0xDF   ? 2
                         : b >= 0xE0 && b <= 0xEF ? 3
                         : b >= 0xF0 && b <= 0xF4 ? 4
                                                  : 0;
    // A character cut off by the end of the text is not whole, and its bytes are escaped one by
    // one; the check also keeps the loop below within the text.
    bool whole = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (whole &&
        !(b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)) {
      out.append(text.substr(i, length));
      // The loop's own ++i takes the last byte of the character.
      i += length - 1;
    } else if (b >= 0x20 && b < 0x7F) {
      out += text[i];
    } else {
      out += "\\x";
      // Only the current byte is escaped and the next is looked at afresh: C2 85, a C1 control,
      // comes out as \xc2\x85.
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

Outcome<ParsedSettings> parseSettings(std::string_view text,
                                      const Settings& delivered,
                                      std::string_view setPasswordCommand) {
  // A key the text does not name keeps its delivered value.
  ParsedSettings parsed{delivered};
  std::size_t number = 0;
  for (std::string_view line : splitLines(text)) {
    // Counted before blank and comment lines are skipped, so the number in a message is the one an
    // editor shows.
    ++number;
    std::string_view body = trim(withoutComment(line));
    if (body.empty()) continue;
    Status taken = takeLine(body, parsed, setPasswordCommand);
    if (!taken.ok()) {
      return refused(base::fill(base::tr("line {1}: {2}"),
                                {std::to_string(number), taken.message()}));
    }
  }
  // The accounts are checked against their length once both are read.
  if (Status datev = checkDatevSettings(parsed.settings.datev); !datev.ok()) {
    // No line number is added, since this check is made on the finished settings and not on a
    // single line.
    return datev;
  }
  return parsed;
}

// Writes a complete new text from the values alone, so comments a user added to an earlier one are
// not carried over; withPasswordHash is the way to keep them.
std::string settingsText(const Settings& settings) {
  std::string text =
      "# Kassabuch settings: one \"key = value\" a line; \"#\" starts a "
      "comment.\n"
      "# A value in double quotes is taken exactly (\\\" and \\\\ inside).\n"
      "\n# The directory that stands for drive A:.\n";
  text += std::string(kDriveKey) + " = " + quotedWhereNeeded(settings.driveA) +
          "\n";
  text +=
      "\n# Where printed lines go: a file or device (appended), \"|command\"\n"
      "# (run once per print job), \"pdf:DIR\" (one PDF per print job) or\n"
      "# \"pdf|command\" (each print job as a PDF on A4 to the command).\n";
  text += std::string(kPrinterKey) + " = " +
          quotedWhereNeeded(settings.printer) + "\n";
  text +=
      "\n# Microseconds per pause count; the messages stay 7000 or 8000 "
      "counts.\n";
  text += std::string(kPauseKey) + " = " +
          std::to_string(settings.pauseCountUs) + "\n";
  text +=
      "\n# The access password, hashed. Change it with: kassabuch "
      "--set-password\n";
  text += std::string(kHashKey) + " = " + settings.passwordHash + "\n";
  text +=
      "\n# The VAT rates in per cent of the keys 1, 2 and 3, by period; a "
      "period\n"
      "# after the first begins on the first of a month. Germany, for "
      "example:\n"
      "# vat_rates = 7 19 0; 2020-07-01 5 16 0; 2021-01-01 7 19 0\n";
  text += std::string(kVatRatesKey) + " = " + settings.vatRates.settingText() +
          "\n";
  // An unset year has to be left out: takeBooksYear would refuse a written 0 and with it the whole
  // text.
  if (settings.booksYear != 0) {
    text +=
        "\n# The year drive A: holds; every --year is this year unless "
        "given.\n";
    text += std::string(kBooksYearKey) + " = " +
            std::to_string(settings.booksYear) + "\n";
  }
  text +=
      "\n# The cash brought forward into the year, where kassabuch year and\n"
      "# check start the cash (1234.56 or 1234,56).\n";
  text += std::string(kOpeningCashKey) + " = " +
          books::exactAmount(settings.openingCash) + "\n";
  text += datevSettingsText(settings.datev);
  const reports::DataSupplier& supplier = settings.auditSupplier;
  if (supplier != reports::DataSupplier{}) {
    text +=
        "\n# Who hands over kassabuch audit-export; named in its index.xml "
        "when all\n# three are set.\n";
    for (const auto& [key, value] :
         {std::pair{kSupplierNameKey, &supplier.name},
          std::pair{kSupplierLocationKey, &supplier.location},
          std::pair{kSupplierCommentKey, &supplier.comment}}) {
      // A supplier only partly filled in still gets the heading, but lines only for the texts that
      // are set.
      if (!value->empty()) {
        text += std::string(key) + " = " + quotedWhereNeeded(*value) + "\n";
      }
    }
  }
  return text;
}

int booksYearOf(const Settings& settings, int currentYear) {
  return settings.booksYear != 0 ? settings.booksYear : currentYear;
}

// Replaces the first password_hash line where it stands, or appends one if there is none. Every
// other line is copied as it is, a "\r" at its end included, and the last line gains a line end if
// it had none.
std::string withPasswordHash(std::string_view text, std::string_view hash) {
  std::string out;
  bool stored = false;
  std::vector<std::string_view> lines = splitLines(text);
  for (std::string_view line : lines) {
    if (keyOf(line) == kHashKey) {
      // Further hash lines are dropped: takeSetting lets the last one win, so an old hash left
      // below would override the new one.
      if (stored) continue;
      out += std::string(kHashKey) + " = " + std::string(hash) + "\n";
      stored = true;
      continue;
    }
    out += line;
    out += '\n';
  }
  if (!stored) out += std::string(kHashKey) + " = " + std::string(hash) + "\n";
  return out;
}

}  // namespace app
