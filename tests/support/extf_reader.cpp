/*
 * Takes the bytes of a DATEV booking batch apart again and holds every field against tables
 * written out here. The bytes are split into lines and each line into fields; the first line goes
 * to the header check, the second to the headings check and the rest become bookings. What is
 * wrong is gathered as text in the Batch instead of ending the reading, so one pass can tell many
 * faults. The header has to be read first: account lengths and document dates of the bookings are
 * judged by the fields it leaves in the Batch.
 */
#include "support/extf_reader.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <regex>
#include <utility>

#include "base/cp437.h"

namespace extf {
namespace {

// --- the description ------------------------------------------------------

enum class Kind {
  kAmount,    // digits, a comma, two decimals: 1234,56
  kSide,      // "S" or "H"
  kCurrency,  // "EUR"
  kRate,      // an exchange rate, 1234,123456, never 0
  kAccount,   // digits, at most one more than the G/L account length
  kBuKey,     // "9", "40": digits in quotes
  kDayMonth,  // Belegdatum TTMM
  kDocument,  // Belegfeld 1
  kText,      // anything in quotes, up to its length
  kNumber,    // digits, and decimals after a comma where it has them
  kDate,      // TTMMJJJJ
  kFlag,      // 0 or 1
};

// Length and decimals shape the check of amounts and numbers, and length that of texts and
// Belegfeld 1; the other kinds have their patterns fixed in fieldFault. Decimals are an exact
// count for an amount but an upper limit for a number.
struct Column {
  std::string name;
  Kind kind;
  int length;
  int decimals = 0;
  bool required = false;
};

// Appends the columns alternately, Art 1, Inhalt 1, Art 2 and so on, so a count of 8 adds 16
// columns.
void addPairs(std::vector<Column>& out, const std::string& art,
              const std::string& inhalt, int count) {
  for (int i = 1; i <= count; ++i) {
    out.push_back({art + std::to_string(i), Kind::kText, 20});
    out.push_back({inhalt + std::to_string(i), Kind::kText, 210});
  }
}

// The 125 columns of a booking line in format version 13, in order, with
// the type and the most characters (or digits before the comma) each
// takes.
std::vector<Column> makeColumns() {
  // The order is the contract: readBooking picks its values by index and checkHeadings compares by
  // place. The parts add up as 20 + 16 + 11 + 40 + 38 = 125, so a column put in or left out shifts
  // all that follow.
  std::vector<Column> c = {
      {"Umsatz (ohne Soll/Haben-Kz)", Kind::kAmount, 10, 2, true},
      {"Soll/Haben-Kennzeichen", Kind::kSide, 1, 0, true},
      {"WKZ Umsatz", Kind::kCurrency, 3},
      {"Kurs", Kind::kRate, 4, 6},
      {"Basis-Umsatz", Kind::kAmount, 10, 2},
      {"WKZ Basis-Umsatz", Kind::kCurrency, 3},
      {"Konto", Kind::kAccount, 9, 0, true},
      {"Gegenkonto (ohne BU-Schlüssel)", Kind::kAccount, 9, 0, true},
      {"BU-Schlüssel", Kind::kBuKey, 4},
      {"Belegdatum", Kind::kDayMonth, 4, 0, true},
      {"Belegfeld 1", Kind::kDocument, 36},
      {"Belegfeld 2", Kind::kText, 12},
      {"Skonto", Kind::kAmount, 8, 2},
      {"Buchungstext", Kind::kText, 60},
      {"Postensperre", Kind::kFlag, 1},
      {"Diverse Adressnummer", Kind::kText, 9},
      {"Geschäftspartnerbank", Kind::kNumber, 3},
      {"Sachverhalt", Kind::kNumber, 2},
      {"Zinssperre", Kind::kFlag, 1},
      {"Beleglink", Kind::kText, 210},
  };
  // The eight pairs fill the indexes 20 to 35, which puts KOST1 at index 36, where readBooking
  // takes the cost centre from.
  addPairs(c, "Beleginfo - Art ", "Beleginfo - Inhalt ", 8);
  std::vector<Column> middle = {
      {"KOST1 - Kostenstelle", Kind::kText, 36},
      {"KOST2 - Kostenstelle", Kind::kText, 36},
      {"Kost-Menge", Kind::kNumber, 12, 4},
      {"EU-Land u. UStID (Bestimmung)", Kind::kText, 15},
      {"EU-Steuersatz (Bestimmung)", Kind::kNumber, 2, 2},
      {"Abw. Versteuerungsart", Kind::kText, 1},
      {"Sachverhalt L+L", Kind::kNumber, 3},
      {"Funktionsergänzung L+L", Kind::kNumber, 3},
      {"BU 49 Hauptfunktionstyp", Kind::kNumber, 1},
      {"BU 49 Hauptfunktionsnummer", Kind::kNumber, 2},
      {"BU 49 Funktionsergänzung", Kind::kNumber, 3},
  };
  c.insert(c.end(), middle.begin(), middle.end());
  // Headings are compared character for character, so the different spacing before the hyphen in
  // the two names counts.
  addPairs(c, "Zusatzinformation - Art ", "Zusatzinformation- Inhalt ", 20);
  std::vector<Column> rest = {
      {"Stück", Kind::kNumber, 8},
      {"Gewicht", Kind::kNumber, 8, 2},
      {"Zahlweise", Kind::kNumber, 2},
      {"Forderungsart", Kind::kText, 10},
      {"Veranlagungsjahr", Kind::kNumber, 4},
      {"Zugeordnete Fälligkeit", Kind::kDate, 8},
      {"Skontotyp", Kind::kNumber, 1},
      {"Auftragsnummer", Kind::kText, 30},
      {"Buchungstyp", Kind::kText, 2},
      {"USt-Schlüssel (Anzahlungen)", Kind::kNumber, 2},
      {"EU-Mitgliedstaat (Anzahlungen)", Kind::kText, 2},
      {"Sachverhalt L+L (Anzahlungen)", Kind::kNumber, 3},
      {"EU-Steuersatz (Anzahlungen)", Kind::kNumber, 2, 2},
      {"Erlöskonto (Anzahlungen)", Kind::kAccount, 8},
      {"Herkunft-Kz", Kind::kText, 2},
      {"Buchungs GUID", Kind::kText, 36},
      {"KOST-Datum", Kind::kDate, 8},
      {"SEPA-Mandatsreferenz", Kind::kText, 35},
      {"Skontosperre", Kind::kFlag, 1},
      {"Gesellschaftername", Kind::kText, 76},
      {"Beteiligtennummer", Kind::kNumber, 4},
      {"Identifikationsnummer", Kind::kText, 11},
      {"Zeichnernummer", Kind::kText, 20},
      {"Postensperre bis", Kind::kDate, 8},
      {"Bezeichnung SoBil-Sachverhalt", Kind::kNumber, 2},
      {"Kennzeichen SoBil-Buchung", Kind::kNumber, 1},
      {"Festschreibung", Kind::kFlag, 1},
      {"Leistungsdatum", Kind::kDate, 8},
      {"Datum Zuord. Steuerperiode", Kind::kDate, 8},
      {"Fälligkeit", Kind::kDate, 8},
      {"Generalumkehr (GU)", Kind::kText, 1},
      {"Steuersatz", Kind::kNumber, 2, 2},
      {"Land", Kind::kText, 2},
      {"Abrechnungsreferenz", Kind::kText, 50},
      {"BVV-Position", Kind::kNumber, 1},
      {"EU-Mitgliedstaat u. UStID (Ursprung)", Kind::kText, 15},
      {"EU-Steuersatz (Ursprung)", Kind::kNumber, 2, 2},
      {"Abw. Skontokonto", Kind::kAccount, 9},
  };
  c.insert(c.end(), rest.begin(), rest.end());
  return c;
}

// The table is built at the first call and shared by all later ones, so the reference stays good
// for the rest of the run.
const std::vector<Column>& columns() {
  static const std::vector<Column> kColumns = makeColumns();
  return kColumns;
}

// Also sizes kHeaderRules. A row missing there would still compile and leave a null pattern at the
// end, so the two must change together.
constexpr std::size_t kHeaderFields = 31;

// --- bytes ----------------------------------------------------------------

// Windows-1252's characters at 0x80 to 0x9F; 0 where it has none.
constexpr char32_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The Windows-1252 text as UTF-8 and its length in characters.
std::pair<std::string, std::size_t> decoded(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto b = static_cast<std::uint8_t>(c);
    // Outside 0x80 to 0x9F a Windows-1252 byte is its own code point, as 0xFC is U+00FC, ü. Inside
    // that range the table translates: 0x80 becomes U+20AC, the euro sign.
    out += base::codePointToUtf8(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b);
  }
  // Windows-1252 has one byte to a character, so the length is counted before decoding; the UTF-8
  // text would count an ü as two.
  return {out, text.size()};
}

// What in the bytes is no Windows-1252 text of lines ended by CR LF; the
// lines without their ends.
std::vector<std::string_view> lines(std::string_view bytes,
                                    std::vector<std::string>& faults) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    faults.push_back("the file begins with a UTF-8 byte-order mark");
  }
  std::vector<std::string_view> out;
  std::size_t start = 0;
  int number = 1;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<std::uint8_t>(bytes[i]);
    std::string where = "line " + std::to_string(number) + ": ";
    // Only CR LF parts lines, inside quotes too. The extra step passes over the LF, which would
    // otherwise be reported as a line end of its own. The pieces are views into the caller's
    // bytes, not copies.
    if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out.push_back(bytes.substr(start, i - start));
      start = i + 2;
      ++i;
      ++number;
    } else if (b == '\n' || b == '\r') {
      // A lone CR or LF is reported but does not split the line, so the line numbers in later
      // faults count CR LF ends only.
      faults.push_back(where + "a line end that is not CR LF");
    } else if (b < 0x20 || b == 0x7F) {
      faults.push_back(where + "the control byte " + std::to_string(b));
    } else if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] == 0) {
      faults.push_back(where + "the byte " + std::to_string(b) +
                       ", which Windows-1252 leaves unused");
    } else if (b >= 0xC2 && b <= 0xF4 && i + 1 < bytes.size() &&
               (static_cast<std::uint8_t>(bytes[i + 1]) & 0xC0) == 0x80) {
      // A lead byte followed by a continuation byte is how UTF-8 writes a character beyond ASCII.
      // An ü comes as C3 BC, which Windows-1252 would show as two characters, Ã and ¼.
      faults.push_back(where + "UTF-8, not Windows-1252");
    }
  }
  // Text after the last CR LF is still handed on as a line, so its fields are checked as well.
  // Empty input yields no line and no fault here; read() reports it as too short.
  if (start != bytes.size()) {
    faults.push_back("the last line does not end in CR LF");
    out.push_back(bytes.substr(start));
  }
  return out;
}

// The quotes are remembered because a bare empty field and one written as "" are different things:
// the first means no value, the second an empty text, and the checks treat them differently.
struct Field {
  std::string value;  // Windows-1252, unquoted
  bool quoted = false;
};

// The fields of a line: ";" between them, a quoted field with "" for a
// quote; nullopt with `fault` when the quotes are broken.
std::optional<std::vector<Field>> fieldsOf(std::string_view line,
                                           std::string& fault) {
  std::vector<Field> out;
  std::size_t i = 0;
  // Each round reads one field, and a ";" always promises another. A line ending in ";" thus has a
  // last empty field, "a;" giving two, and an empty line gives one empty field.
  while (true) {
    Field field;
    if (i < line.size() && line[i] == '"') {
      field.quoted = true;
      ++i;
      while (true) {
        if (i >= line.size()) {
          fault = "a quote is not closed";
          return std::nullopt;
        }
        // A doubled quote stands for one and the field goes on; a single one ends it. So "5""
        // Rohr" in the line becomes 5" Rohr, and a ";" between the quotes is plain text.
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field.value += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field.value += line[i++];
      }
      if (i < line.size() && line[i] != ';') {
        fault = "text after a closing quote";
        return std::nullopt;
      }
    } else {
      // When no ";" follows, find gives npos, the largest value, and min turns it into the end of
      // the line.
      std::size_t end = std::min(line.find(';', i), line.size());
      field.value = line.substr(i, end - i);
      if (field.value.find('"') != std::string::npos) {
        fault = "a quote inside a field without quotes";
        return std::nullopt;
      }
      i = end;
    }
    out.push_back(std::move(field));
    if (i >= line.size()) return out;
    ++i;  // the ";"
  }
}

// The whole text must fit the pattern, so the patterns in this file carry no anchors. An empty
// pattern fits only an empty text.
bool matches(const std::string& text, const char* pattern) {
  return std::regex_match(text, std::regex(pattern));
}

// February stands with 29 days in the table, and the last line takes the 29th back outside leap
// years: 2000 has it, 1900 does not. The month is tested before it serves as an index.
bool validDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) {
    return false;
  }
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month != 2 || day < 29 || leap;
}

// YYYYMMDD of a valid date; 0 otherwise.
long isoDate(const std::string& text) {
  // Dates as YYYYMMDD numbers compare in calendar order, which the period checks rely on. 20200701
  // splits into 2020, 7 and 1. No valid date gives 0, so 0 can stand for none.
  if (!matches(text, "\\d{8}")) return 0;
  long value = std::stol(text);
  bool valid = validDate(static_cast<int>(value / 10000),
                         static_cast<int>(value / 100 % 100),
                         static_cast<int>(value % 100));
  return valid ? value : 0;
}

// --- the header -----------------------------------------------------------

struct HeaderRule {
  // A field must agree in both its quotes and its pattern; the last member is the wording that
  // opens the fault.
  bool quoted;
  const char* pattern;
  const char* what;
};

// The header's fields by their expressions in DATEV's description; the
// numbers' ranges and the dates are checked after.
const HeaderRule kHeaderRules[kHeaderFields] = {
    {true, "EXTF", "the mark of a batch from another program"},
    {false, "700", "the header version"},
    {false, "21", "the data category of a booking batch"},
    {true, "Buchungsstapel", "the format name"},
    {false, "13", "the format version"},
    {false, "\\d{17}", "the time made, YYYYMMDDHHMMSSFFF"},
    {false, "", "reserved"},
    {true, "[A-Z]{0,2}", "the origin, two letters"},
    {true, ".{0,25}", "exported by"},
    {true, ".{0,25}", "imported by"},
    {false, "\\d{4,7}", "the consultant number"},
    {false, "\\d{1,5}", "the client number"},
    {false, "\\d{8}", "the fiscal year start"},
    {false, "[4-8]", "the G/L account length"},
    {false, "\\d{8}", "the first date"},
    {false, "\\d{8}", "the last date"},
    {true, ".{0,30}", "the description"},
    {true, "([A-Z]{2})?", "the dictation mark"},
    {false, "[12]", "the booking type"},
    {false, "(0|30|40|50|64)?", "the accounting purpose"},
    {false, "[01]", "Festschreibung"},
    {true, "[A-Z]{3}", "the currency"},
    {false, "", "reserved"},
    {true, ".{0,1}", "the derivative mark"},
    {false, "", "reserved"},
    {false, "", "reserved"},
    {true, "\\d{2}", "the chart of accounts"},
    {false, "\\d{0,4}", "the industry solution"},
    {false, "", "reserved"},
    {true, ".{0,2}", "reserved"},
    {true, ".{0,16}", "the application information"},
};

void checkHeader(const std::vector<Field>& fields, Batch& batch) {
  auto fault = [&batch](std::size_t number, const std::string& what) {
    batch.faults.push_back("line 1, field " + std::to_string(number) + ": " +
                           what);
  };
  // With a wrong count no field can be trusted to be in its place, so nothing is stored. Both
  // dates then read as 0 and any document date in the bookings is refused too.
  if (fields.size() != kHeaderFields) {
    fault(fields.size(), "the header has " + std::to_string(fields.size()) +
                             " fields, not 31");
    return;
  }
  for (std::size_t i = 0; i < kHeaderFields; ++i) {
    const HeaderRule& rule = kHeaderRules[i];
    std::string text = decoded(fields[i].value).first;
    // Stored under the field number counted from 1, in UTF-8, and even when the check below fails,
    // since the later checks read it from here.
    batch.header[static_cast<int>(i + 1)] = text;
    bool empty = fields[i].value.empty() && !fields[i].quoted;
    bool allowedEmpty = !rule.quoted && matches("", rule.pattern);
    if (empty && allowedEmpty) continue;
    // Quotes count even around nothing: an origin left empty must be written as "", while a number
    // must stand bare.
    if (fields[i].quoted != rule.quoted ||
        !std::regex_match(text, std::regex(rule.pattern))) {
      fault(i + 1, std::string(rule.what) + " is \"" + text + "\"");
    }
  }
  // The patterns only count digits, so ranges are tested here: 1000 has the four digits a
  // consultant number needs but lies below 1001. A text that is no number reads as 0 and fails
  // here as well.
  long consultant = batch.consultant(), client = batch.client();
  if (consultant < 1001 || consultant > 9'999'999) {
    fault(11, "the consultant number is not 1001 to 9999999");
  }
  if (client < 1 || client > 99'999)
    fault(12, "the client number is not 1 to 99999");
  long start = isoDate(batch.header[13]);
  long from = batch.dateFrom(), to = batch.dateTo();
  if (start == 0) fault(13, "the fiscal year start is no date");
  if (from == 0 || to == 0 || from > to) fault(15, "the period is no period");
  // Adding 10000 to a YYYYMMDD number moves it one year on. A fiscal year from 20200701 ends
  // before 20210701, so 20210630 is the last date allowed. Missing dates are left out, having been
  // reported already.
  if (start != 0 && from != 0 && (from < start || to >= start + 10000)) {
    fault(16, "the period is not within the fiscal year from " +
                  std::to_string(start));
  }
  std::string made = batch.header[6];
  // The length is tested first because the date is cut from the first eight digits; another length
  // has failed the pattern above.
  if (made.size() == 17 && isoDate(made.substr(0, 8)) == 0) {
    fault(6, "the time made is no date");
  }
}

// --- the bookings ---------------------------------------------------------

// Why the field of `column` holding `field` departs from the description;
// empty when it does not. `batch` gives the header it must agree with.
std::string fieldFault(const Column& column, const Field& field,
                       const Batch& batch) {
  const std::string& v = field.value;
  // A bare empty field is settled before any pattern is tried, so optional columns may be left out
  // whatever their kind.
  if (v.empty() && !field.quoted) {
    return column.required ? "is empty" : "";
  }
  auto [text, length] = decoded(v);
  bool textKind = column.kind == Kind::kSide ||
                  column.kind == Kind::kCurrency ||
                  column.kind == Kind::kBuKey ||
                  column.kind == Kind::kDocument || column.kind == Kind::kText;
  // The BU key counts as text although it holds digits. Since "" passes this test but not the
  // key's pattern, a booking without a key must leave the field bare.
  if (field.quoted != textKind) {
    return textKind ? "is text without quotes" : "is a number in quotes";
  }
  std::string digits = std::to_string(column.length);
  std::string decimals = std::to_string(column.decimals);
  switch (column.kind) {
    case Kind::kAmount:
      // For the Umsatz this asks for one to ten digits, a comma and exactly two decimals: 1234,56
      // fits, 1234.56 and 1.234,56 do not.
      if (!matches(v,
                   ("\\d{1," + digits + "},\\d{" + decimals + "}").c_str())) {
        return "\"" + v + "\" is no amount with a decimal comma";
      }
      // Only a required amount must differ from zero; 0,00 is refused as Umsatz but taken as
      // Skonto.
      if (column.required && !matches(v, ".*[1-9].*")) return "is 0";
      return "";
    case Kind::kSide:
      return v == "S" || v == "H" ? "" : "is neither S nor H";
    case Kind::kCurrency:
      return matches(v, "[A-Z]{3}") ? "" : "is no currency code";
    case Kind::kRate:
      return matches(v, "[1-9]\\d{0,3},\\d{2,6}") ? "" : "is no rate";
    case Kind::kAccount: {
      // The limit follows the header: a G/L account length of 4 allows accounts of five digits.
      // Without a usable length it is nine, which is also what the longest length, 8, gives.
      std::size_t most =
          batch.header.count(14) != 0 && matches(batch.header.at(14), "[4-8]")
              ? std::stoul(batch.header.at(14)) + 1
              : 9;
      if (!matches(v, "\\d{1,9}") || v.size() > most) {
        return "\"" + v + "\" is no account of at most " +
               std::to_string(most) + " digits";
      }
      return "";
    }
    case Kind::kBuKey:
      // DATEV's expression gives the key four places; the keys in use are
      // the advisor's one to four digits.
      return matches(v, "\\d{1,4}") ? "" : "\"" + v + "\" is no BU key";
    case Kind::kDayMonth: {
      if (!matches(v, "\\d{4}")) return "\"" + v + "\" is not TTMM";
      int day = std::stoi(v.substr(0, 2)), month = std::stoi(v.substr(2));
      // TTMM carries no year, so the years of the first and the last date are both tried. In a
      // period from 20201201 to 20210131, 3112 fits with 2020 and 1501 with 2021. The date must
      // exist as well, as 20210229 would otherwise pass by number between February and March.
      for (long year : {batch.dateFrom() / 10000, batch.dateTo() / 10000}) {
        long date = year * 10000 + month * 100 + day;
        if (validDate(static_cast<int>(year), month, day) &&
            date >= batch.dateFrom() && date <= batch.dateTo()) {
          return "";
        }
      }
      return "\"" + v + "\" is no day of the period";
    }
    case Kind::kDocument:
      if (!matches(v, "[A-Za-z0-9$&%*+\\-/]*")) {
        return "\"" + text + "\" has characters Belegfeld 1 does not take";
      }
      // Belegfeld 1 is also held to its length, like any text.
      [[fallthrough]];
    case Kind::kText:
      return length <= static_cast<std::size_t>(column.length)
                 ? ""
                 : "is longer than " + digits + " characters";
    case Kind::kNumber: {
      // Unlike an amount, a number may leave out its decimals: length 12 with 4 decimals takes 5
      // as well as 5,25.
      std::string pattern = "\\d{1," + digits + "}";
      if (column.decimals > 0) pattern += "(,\\d{1," + decimals + "})?";
      return matches(v, pattern.c_str()) ? "" : "\"" + v + "\" is no number";
    }
    case Kind::kDate:
      // The digits are tested first because stoi throws on text that is no number. 01072020 is
      // read as day 01, month 07, year 2020.
      return matches(v, "\\d{8}") && validDate(std::stoi(v.substr(4)),
                                               std::stoi(v.substr(2, 2)),
                                               std::stoi(v.substr(0, 2)))
                 ? ""
                 : "\"" + v + "\" is no date TTMMJJJJ";
    case Kind::kFlag:
      return v == "0" || v == "1" ? "" : "is neither 0 nor 1";
  }
  return "";
}

void readBooking(int number, const std::vector<Field>& fields, Batch& batch) {
  std::string where = "line " + std::to_string(number);
  const std::vector<Column>& cols = columns();
  if (fields.size() != cols.size()) {
    batch.faults.push_back(where + " has " + std::to_string(fields.size()) +
                           " fields, not " + std::to_string(cols.size()));
    return;
  }
  // All fields are checked even after a fault, so one run shows everything wrong with the line.
  // Only a line without faults becomes a booking, and the conversions below rely on that: they
  // test nothing themselves.
  bool sound = true;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    std::string fault = fieldFault(cols[i], fields[i], batch);
    if (fault.empty()) continue;
    sound = false;
    batch.faults.push_back(where + ", field " + std::to_string(i + 1) + " (" +
                           cols[i].name + "): " + fault);
  }
  if (!sound) return;
  Booking b;
  b.line = number;
  // Taking out the comma turns euros into cents, 1234,56 into 123456, without rounding. This holds
  // because exactly two decimals were demanded. Twelve digits can come together, more than a
  // 32-bit long holds.
  std::string umsatz = fields[0].value;
  umsatz.erase(umsatz.find(','), 1);
  b.cents = std::stoll(umsatz);
  b.side = fields[1].value[0];
  b.account = std::stol(fields[6].value);
  b.counterAccount = std::stol(fields[7].value);
  // Kept as text, so leading zeros survive and a booking without a key has an empty one.
  b.buKey = fields[8].value;
  b.day = std::stoi(fields[9].value.substr(0, 2));
  b.month = std::stoi(fields[9].value.substr(2));
  b.receipt = decoded(fields[10].value).first;
  b.text = decoded(fields[13].value).first;
  b.costCentre = decoded(fields[36].value).first;
  batch.bookings.push_back(std::move(b));
}

void checkHeadings(const std::vector<Field>& fields, Batch& batch) {
  const std::vector<Column>& cols = columns();
  if (fields.size() != cols.size()) {
    batch.faults.push_back("line 2 has " + std::to_string(fields.size()) +
                           " headings, not " + std::to_string(cols.size()));
    return;
  }
  for (std::size_t i = 0; i < cols.size(); ++i) {
    // The column names are in UTF-8, so the heading is decoded before it is compared; an umlaut
    // would differ otherwise.
    std::string heading = decoded(fields[i].value).first;
    if (heading != cols[i].name) {
      batch.faults.push_back("line 2, field " + std::to_string(i + 1) +
                             ": the heading \"" + heading + "\", not \"" +
                             cols[i].name + "\"");
    }
  }
}

// Gives 0 for a field that is absent or not all digits. The limit of nine digits keeps stol within
// a 32-bit long.
long headerNumber(const Batch& batch, int field) {
  auto it = batch.header.find(field);
  if (it == batch.header.end() || !matches(it->second, "\\d{1,9}")) return 0;
  return std::stol(it->second);
}

}  // namespace

long Batch::consultant() const { return headerNumber(*this, 11); }
long Batch::client() const { return headerNumber(*this, 12); }
// Worked out from the header text at each call; 0 when the field is absent or no valid date.
long Batch::dateFrom() const {
  auto it = header.find(15);
  return it == header.end() ? 0 : isoDate(it->second);
}
long Batch::dateTo() const {
  auto it = header.find(16);
  return it == header.end() ? 0 : isoDate(it->second);
}

Batch read(std::string_view bytes) {
  Batch batch;
  std::vector<std::string_view> all = lines(bytes, batch.faults);
  // Two lines are enough: a batch without bookings is accepted. Faults found while splitting the
  // lines are kept.
  if (all.size() < 2) {
    batch.faults.push_back("a batch has a header and a line of headings");
    return batch;
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    int number = static_cast<int>(i + 1);
    std::string fault;
    std::optional<std::vector<Field>> fields = fieldsOf(all[i], fault);
    // A line with broken quotes is reported and passed over, and the reading goes on with the
    // next; the line numbers still follow the input.
    if (!fields) {
      batch.faults.push_back("line " + std::to_string(number) + ": " + fault);
      continue;
    }
    if (i == 0) {
      checkHeader(*fields, batch);
    } else if (i == 1) {
      checkHeadings(*fields, batch);
    } else {
      readBooking(number, *fields, batch);
    }
  }
  return batch;
}

// One fault to a line, in the order found; empty when there are none.
std::string faultText(const Batch& batch) {
  std::string out;
  for (const std::string& fault : batch.faults) out += fault + "\n";
  return out;
}

}  // namespace extf
