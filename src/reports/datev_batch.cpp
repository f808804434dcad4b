/*
 * Turns the cash journal's bookings into a DATEV booking batch: a header line, a line of column
 * headings, then one or two 125-column lines for a booking that goes in. appendHeader writes the
 * first two, booking works out a record's lines, notices or refusal without writing anything, and
 * append turns the result into bytes. The month set by beginMonth is shared state: both the date
 * and the VAT rate of a booking come from it, so it has to match the booking's month. Amounts are
 * whole signed cents, seen from the cash account, until append splits them into a magnitude and a
 * debit or credit mark.
 */
#include "reports/datev_batch.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "base/cp437.h"
#include "base/translation.h"
#include "books/booking_kinds.h"
#include "books/exact_decimal.h"
#include "books/vat.h"
#include "reports/export_text.h"
#include "reports/windows_1252.h"

namespace reports {
namespace {

using namespace base::literals;

// The header's fixed fields: an external program's batch ("EXTF", header
// version 700) of data category 21, the booking batch, in the format
// version that has the 125 columns below.
constexpr std::string_view kHeaderStart =
    "\"EXTF\";700;21;\"Buchungsstapel\";13;";
// Herkunft: two letters naming the program that made the batch.
constexpr std::string_view kOrigin = "KB";
// Ends in a blank because appendHeader puts the month name or the year straight after it.
constexpr std::string_view kDescription = "Kassabuch ";
constexpr int kFinancialAccounting = 1;
// An amount may have ten digits before the comma.
constexpr long long kCentsLimit = 1'000'000'000'000;

// Also the size of kHeadings: a heading too many would not compile, but one too few would leave an
// empty heading at the end without any error.
constexpr std::size_t kColumns = 125;
// Counted from 0, so this is the 37th column, "KOST1 - Kostenstelle". append works out its runs of
// separators from it.
constexpr std::size_t kCostCentreColumn = 36;

// The column headings of format version 13, in order (UTF-8 here, written
// as Windows-1252).
constexpr std::string_view kHeadings[kColumns] = {
    "Umsatz (ohne Soll/Haben-Kz)",
    "Soll/Haben-Kennzeichen",
    "WKZ Umsatz",
    "Kurs",
    "Basis-Umsatz",
    "WKZ Basis-Umsatz",
    "Konto",
    "Gegenkonto (ohne BU-Schlüssel)",
    "BU-Schlüssel",
    "Belegdatum",
    "Belegfeld 1",
    "Belegfeld 2",
    "Skonto",
    "Buchungstext",
    "Postensperre",
    "Diverse Adressnummer",
    "Geschäftspartnerbank",
    "Sachverhalt",
    "Zinssperre",
    "Beleglink",
    "Beleginfo - Art 1",
    "Beleginfo - Inhalt 1",
    "Beleginfo - Art 2",
    "Beleginfo - Inhalt 2",
    "Beleginfo - Art 3",
    "Beleginfo - Inhalt 3",
    "Beleginfo - Art 4",
    "Beleginfo - Inhalt 4",
    "Beleginfo - Art 5",
    "Beleginfo - Inhalt 5",
    "Beleginfo - Art 6",
    "Beleginfo - Inhalt 6",
    "Beleginfo - Art 7",
    "Beleginfo - Inhalt 7",
    "Beleginfo - Art 8",
    "Beleginfo - Inhalt 8",
    "KOST1 - Kostenstelle",
    "KOST2 - Kostenstelle",
    "Kost-Menge",
    "EU-Land u. UStID (Bestimmung)",
    "EU-Steuersatz (Bestimmung)",
    "Abw. Versteuerungsart",
    "Sachverhalt L+L",
    "Funktionsergänzung L+L",
    "BU 49 Hauptfunktionstyp",
    "BU 49 Hauptfunktionsnummer",
    "BU 49 Funktionsergänzung",
    "Zusatzinformation - Art 1",
    "Zusatzinformation- Inhalt 1",
    "Zusatzinformation - Art 2",
    "Zusatzinformation- Inhalt 2",
    "Zusatzinformation - Art 3",
    "Zusatzinformation- Inhalt 3",
    "Zusatzinformation - Art 4",
    "Zusatzinformation- Inhalt 4",
    "Zusatzinformation - Art 5",
    "Zusatzinformation- Inhalt 5",
    "Zusatzinformation - Art 6",
    "Zusatzinformation- Inhalt 6",
    "Zusatzinformation - Art 7",
    "Zusatzinformation- Inhalt 7",
    "Zusatzinformation - Art 8",
    "Zusatzinformation- Inhalt 8",
    "Zusatzinformation - Art 9",
    "Zusatzinformation- Inhalt 9",
    "Zusatzinformation - Art 10",
    "Zusatzinformation- Inhalt 10",
    "Zusatzinformation - Art 11",
    "Zusatzinformation- Inhalt 11",
    "Zusatzinformation - Art 12",
    "Zusatzinformation- Inhalt 12",
    "Zusatzinformation - Art 13",
    "Zusatzinformation- Inhalt 13",
    "Zusatzinformation - Art 14",
    "Zusatzinformation- Inhalt 14",
    "Zusatzinformation - Art 15",
    "Zusatzinformation- Inhalt 15",
    "Zusatzinformation - Art 16",
    "Zusatzinformation- Inhalt 16",
    "Zusatzinformation - Art 17",
    "Zusatzinformation- Inhalt 17",
    "Zusatzinformation - Art 18",
    "Zusatzinformation- Inhalt 18",
    "Zusatzinformation - Art 19",
    "Zusatzinformation- Inhalt 19",
    "Zusatzinformation - Art 20",
    "Zusatzinformation- Inhalt 20",
    "Stück",
    "Gewicht",
    "Zahlweise",
    "Forderungsart",
    "Veranlagungsjahr",
    "Zugeordnete Fälligkeit",
    "Skontotyp",
    "Auftragsnummer",
    "Buchungstyp",
    "USt-Schlüssel (Anzahlungen)",
    "EU-Mitgliedstaat (Anzahlungen)",
    "Sachverhalt L+L (Anzahlungen)",
    "EU-Steuersatz (Anzahlungen)",
    "Erlöskonto (Anzahlungen)",
    "Herkunft-Kz",
    "Buchungs GUID",
    "KOST-Datum",
    "SEPA-Mandatsreferenz",
    "Skontosperre",
    "Gesellschaftername",
    "Beteiligtennummer",
    "Identifikationsnummer",
    "Zeichnernummer",
    "Postensperre bis",
    "Bezeichnung SoBil-Sachverhalt",
    "Kennzeichen SoBil-Buchung",
    "Festschreibung",
    "Leistungsdatum",
    "Datum Zuord. Steuerperiode",
    "Fälligkeit",
    "Generalumkehr (GU)",
    "Steuersatz",
    "Land",
    "Abrechnungsreferenz",
    "BVV-Position",
    "EU-Mitgliedstaat u. UStID (Ursprung)",
    "EU-Steuersatz (Ursprung)",
    "Abw. Skontokonto",
};

// Separators stand only between headings, 124 for 125 columns, the same number append writes in a
// booking line.
std::string headingsLine() {
  std::string line;
  for (std::size_t i = 0; i < kColumns; ++i) {
    if (i > 0) line += ';';
    line += windows1252OfLatin1(kHeadings[i]);
  }
  return line + "\r\n";
}

// --- fields ---------------------------------------------------------------

std::string digits(long value, int width) {
  // Pads with zeros on the left and never cuts: 5 at width 2 gives "05", while 123 stays "123".
  // Meant for values that are not negative, as the zeros would go in front of a minus sign.
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  }
  return text;
}

// The Umsatz form: whole cents, a comma, never a sign.
std::string umsatzText(long long cents) {
  // The sign is dropped here because the batch carries it in the S/H column: 1234 and -1234 both
  // give "12,34", and 5 gives "0,05".
  long long magnitude = std::llabs(cents);
  return std::to_string(magnitude / 100) + "," +
         digits(static_cast<long>(magnitude % 100), 2);
}

// An amount for a notice, as the sentence needs it: with its sign.
std::string centsText(long long cents) {
  // umsatzText has lost the sign, so it is put back from the cents themselves.
  return (cents < 0 ? "-" : "") + umsatzText(cents);
}

// The amount unrounded, so that a notice can show what the journal holds beside the cents that
// were made of it.
std::string exactText(double amount) {
  return withComma(books::exactAmount(amount));
}

// An amount as cents, rounded half up (away from zero) from its decimal
// form; `exact` when it had no more than two decimals.
struct Cents {
  long long value = 0;
  bool exact = true;
  // Test this before the other two: when the whole part alone is too long, value stays 0 and exact
  // stays true.
  bool tooLarge = false;
};

// Works on the decimal text rather than the double, so no binary rounding error creeps in.
// 1234.565 splits into "1234" and "565", gives 123456 cents, and the third decimal 5 raises that
// to 123457 with exact false.
Cents centsOf(double amount) {
  std::string text = books::exactAmount(amount);
  bool negative = text.front() == '-';
  // The sign is taken off and put back at the end, so rounding works on the magnitude: -0.005
  // becomes -1 cent.
  if (negative) text.erase(0, 1);
  std::size_t point = text.find('.');
  std::string whole = text.substr(0, point);
  std::string fraction =
      point == std::string::npos ? std::string() : text.substr(point + 1);
  Cents cents;
  // Checked before std::stoll, which throws when a number does not fit; ten digits times 100 stay
  // well inside a long long.
  if (whole.size() > 10) {
    cents.tooLarge = true;
    return cents;
  }
  // Filled up to at least three decimals so that the indices 0 to 2 below exist: "5" becomes "500"
  // and an empty fraction "000".
  fraction.resize(std::max<std::size_t>(fraction.size(), 3), '0');
  cents.value =
      std::stoll(whole) * 100 + (fraction[0] - '0') * 10 + (fraction[1] - '0');
  // Looks from the third decimal on, so trailing zeros such as in 12.500 still count as exact.
  cents.exact = fraction.find_first_not_of('0', 2) == std::string::npos;
  if (fraction[2] >= '5') ++cents.value;
  // Checked again after rounding, which can reach the limit by itself: 9999999999.995 has ten
  // digits but rounds up to 1,000,000,000,000 cents.
  cents.tooLarge = cents.value >= kCentsLimit;
  if (negative) cents.value = -cents.value;
  return cents;
}

// DATEV's VAT in a gross amount at `tenths` of a per cent: gross × p /
// (100 + p), rounded half up to the cent, negative amounts as their
// magnitude.
long long datevVat(long long grossCents, int tenths) {
  // Integer arithmetic throughout. Adding half the divisor before dividing rounds the quotient:
  // 1000 cents at 190 tenths give (380000 + 1190) / 2380 = 160, where the unrounded VAT is 159.66.
  // The result decides in addLines whether one line is enough, so a change of rounding here
  // changes which bookings are split.
  long long gross = std::llabs(grossCents);
  long long base = 1000 + tenths;
  long long vat = (2 * gross * tenths + base) / (2 * base);
  return grossCents < 0 ? -vat : vat;
}

std::string_view trimmedField(std::string_view text) {
  // The length is given because a view made from the bare literal would end at its NUL. Blanks and
  // NULs are cut at both ends, those inside stay, and the result points into the caller's text.
  constexpr std::string_view kFill(" \0", 2);
  std::size_t first = text.find_first_not_of(kFill);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kFill) - first + 1);
}

// That a booking is a net line and a tax line, with the first reason that
// holds; each reason is a sentence of its own for the translator.
std::string splitNotice(const std::string& record,
                        const books::JournalRecord& booking, Cents gross,
                        Cents vat, long long computed, int tenths) {
  // The order matters: the later reasons show the amounts in cents, which is the full truth only
  // once both are known to be exact.
  if (!gross.exact) {
    return base::fill(
        base::tr("record {1}: the amount {2} has more than two decimals (to "
                 "the cent {3}); written as a net line and a tax line "
                 "without DATEV's automatic"),
        {record, exactText(booking.amount), centsText(gross.value)});
  }
  if (!vat.exact) {
    return base::fill(
        base::tr("record {1}: the VAT {2} has more than two decimals (to the "
                 "cent {3}); written as a net line and a tax line without "
                 "DATEV's automatic"),
        {record, exactText(booking.vatAmount), centsText(vat.value)});
  }
  // A VAT amount without any key means no rate was chosen, so the sentence about a computed VAT
  // would not fit.
  if (trimmedField(booking.vatKey).empty()) {
    return base::fill(
        base::tr("record {1}: the VAT {2} was typed by hand; written as a net "
                 "line and a tax line without DATEV's automatic"),
        {record, centsText(vat.value)});
  }
  return base::fill(
      base::tr("record {1}: DATEV would compute a VAT of {2} from {3} at {4} "
               "%, the journal holds {5}; written as a net line and a tax "
               "line without DATEV's automatic"),
      {record, centsText(computed), centsText(gross.value),
       books::rateText(tenths), centsText(vat.value)});
}

}  // namespace

// The four-digit form; append fills it to the client's account length.
long DatevSettings::cashAccount() const {
  return chart == DatevChart::kSkr04 ? 1600 : 1000;
}

long filledAccount(long account, int length) {
  // Counts the digits rather than measuring the account again, so an account of 0 ends the loop
  // too. 1000 at length 5 becomes 10000; an account already as long or longer is returned
  // unchanged.
  for (auto digits = std::to_string(account).size();
       digits < static_cast<std::size_t>(length); ++digits) {
    account *= 10;
  }
  return account;
}

std::string_view chartCode(DatevChart chart) {
  return chart == DatevChart::kSkr04 ? "04" : "03";
}

long fiscalYearStart(const DatevSettings& settings, int year, int month) {
  int start = settings.fiscalYearStartMonth;
  // A month before the starting month belongs to the fiscal year begun the calendar year before:
  // with a start in July, March 2026 gives 20250701 and July 2026 gives 20260701.
  int startYear = month >= start ? year : year - 1;
  return startYear * 10000L + start * 100L + 1;
}

std::string belegfeldOf(std::string_view receiptNo) {
  // Keyed by the single code page 437 byte, since the receipt number is read byte by byte in that
  // code page.
  static constexpr std::pair<char, std::string_view> kSpelt[] = {
      {"Ä"_cp[0], "AE"}, {"Ö"_cp[0], "OE"}, {"Ü"_cp[0], "UE"},
      {"ä"_cp[0], "ae"}, {"ö"_cp[0], "oe"}, {"ü"_cp[0], "ue"},
      {"ß"_cp[0], "ss"},
  };
  std::string out;
  for (char c : trimmedField(receiptNo)) {
    auto b = static_cast<std::uint8_t>(c);
    bool plain = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
                 (b >= 'a' && b <= 'z') ||
                 std::string_view("$%-/").find(c) != std::string_view::npos;
    if (plain) {
      out += c;
      continue;
    }
    auto spelt = std::find_if(std::begin(kSpelt), std::end(kSpelt),
                              [c](const auto& s) { return s.first == c; });
    // Other characters, blanks inside the number included, become one "-" each, so "12 a/ß"
    // becomes "12-a/ss". Different receipt numbers can therefore end up the same, and takeFields
    // reports each change.
    out += spelt == std::end(kSpelt) ? std::string_view("-") : spelt->second;
  }
  return out;
}

// --- the batch ------------------------------------------------------------

DatevBatch::DatevBatch(const DatevSettings& settings,
                       const books::VatRates& rates, DatevPeriod period)
    : settings_(settings),
      rates_(rates),
      period_(period),
      dates_(period.firstMonth, period.year) {}

void DatevBatch::appendHeader(std::string& out,
                              const base::LocalTime& made) const {
  // First day of the first month to last day of the last, as YYYYMMDD: February to March 2026
  // gives 20260201 and 20260331.
  long from = period_.year * 10000L + period_.firstMonth * 100L + 1;
  long to = period_.year * 10000L + period_.lastMonth * 100L +
            books::daysInMonth(period_.lastMonth, period_.year);
  std::string description(kDescription);
  // The month is named only when the batch covers a single one; a longer period shows just the
  // year.
  if (period_.firstMonth == period_.lastMonth) {
    description += std::string(books::monthNameOf(period_.firstMonth)) + " ";
  }
  description += std::to_string(period_.year);
  std::string ignored;

  out += kHeaderStart;
  // Date and time run together as 17 digits, the last three being milliseconds, which are written
  // as 000: 20260328170509000.
  out += digits(made.year, 4) + digits(made.month, 2) + digits(made.day, 2) +
         digits(made.hour, 2) + digits(made.minute, 2) +
         digits(made.second, 2) + "000;;";
  appendQuoted(out, kOrigin);
  out += ";\"\";\"\";";
  // The fiscal year is that of the period's first month and holds for the whole batch.
  out += std::to_string(settings_.consultant) + ";" +
         std::to_string(settings_.client) + ";" +
         std::to_string(
             fiscalYearStart(settings_, period_.year, period_.firstMonth)) +
         ";" + std::to_string(settings_.accountLength) + ";" +
         std::to_string(from) + ";" + std::to_string(to) + ";";
  appendQuoted(out, windows1252Of(description, ignored));
  // No dictation mark; bookings of the financial accounting; no purpose
  // of their own; not fixed, so that the advisor can still correct them.
  out +=
      ";\"\";" + std::to_string(kFinancialAccounting) + ";0;0;\"EUR\";;\"\";;;";
  appendQuoted(out, chartCode(settings_.chart));
  out += ";;;\"\";\"\"\r\n";
  out += headingsLine();
}

void DatevBatch::beginMonth(int month) {
  // Call before the first booking of each further month; the constructor has already set the
  // period's first. Left out, the bookings would get the dates and VAT rates of the month before.
  dates_ = books::BookingDates(month, period_.year);
}

bool DatevBatch::isAutomatic(long account) const {
  int length = settings_.accountLength;
  return std::any_of(settings_.automaticAccounts.begin(),
                     settings_.automaticAccounts.end(), [&](long automatic) {
                       // Both sides are filled to the same length, so an automatic account set as
                       // 8400 also matches 84000 when accounts have five digits.
                       return filledAccount(automatic, length) ==
                              filledAccount(account, length);
                     });
}

long DatevBatch::counterAccount(const books::JournalRecord& booking,
                                std::size_t key) const {
  // A receipt goes by its VAT key alone and ignores cost centres. A payment goes by its cost
  // centre, falling back to the general expense account when it has none or the centre has no
  // account of its own.
  if (books::isReceipt(booking)) return settings_.revenueAccounts[key];
  if (std::optional<int> centre = books::costCentreOf(booking)) {
    auto own = settings_.centreAccounts.find(*centre);
    if (own != settings_.centreAccounts.end()) return own->second;
  }
  return settings_.expenseAccount;
}

DatevBooking DatevBatch::booking(long record,
                                 const books::JournalRecord& booking) {
  DatevBooking out;
  std::string number = std::to_string(record);
  // Returned with a notice but no lines, so append writes nothing for it; as a booking it would
  // count the same cash twice.
  if (books::isCarryOverBooking(record, booking)) {
    out.notices.push_back(base::fill(
        base::tr("record {1}: the carry-over of a continued month ({2}) is "
                 "cash brought forward, not a booking; it is not in the "
                 "batch"),
        {number, exactText(booking.amount)}));
    return out;
  }
  takeFields(out, booking, number);
  std::string_view key = booking.vatKey;
  // A blank key is accepted silently; only a key that holds something else earns the notice.
  if (!books::isVatKey(key) && !trimmedField(key).empty()) {
    out.notices.push_back(base::fill(
        base::tr("record {1}: the VAT key \"{2}\" is none of 0 to 3; booked "
                 "as key 0"),
        {number, fieldText(booking.vatKey)}));
  }
  addLines(out, booking, key, number);
  return out;
}

void DatevBatch::takeFields(DatevBooking& out,
                            const books::JournalRecord& booking,
                            const std::string& record) {
  books::CalendarDate date = dates_.dateOf(booking.date);
  // Day and month only, "0503" for 5 March; the year has to come from the period in the header.
  out.dayMonth = digits(date.day, 2) + digits(date.month, 2);

  out.receipt = belegfeldOf(booking.receiptNo);
  std::string receiptText =
      fieldText(std::string(trimmedField(booking.receiptNo)));
  // Compared with the trimmed number, so filling blanks alone cause no notice.
  if (out.receipt != receiptText) {
    out.notices.push_back(base::fill(
        base::tr("record {1}: the receipt number \"{2}\" is \"{3}\" in "
                 "Belegfeld 1"),
        {record, receiptText, out.receipt}));
  }

  std::string_view text = trimmedField(booking.text);
  std::string missing;
  out.text = windows1252Of(text, missing);
  if (!missing.empty()) {
    out.notices.push_back(base::fill(
        base::tr("record {1}: the text \"{2}\" has {3}, which Windows-1252 "
                 "lacks; written as ?"),
        {record, fieldText(std::string(text)), missing}));
  }
  // Only payments carry a cost centre, in step with counterAccount; for a receipt the KOST1 column
  // stays empty.
  if (!books::isReceipt(booking)) {
    if (std::optional<int> centre = books::costCentreOf(booking)) {
      out.costCentre = std::to_string(*centre);
    }
  }
}

void DatevBatch::addLines(DatevBooking& out,
                          const books::JournalRecord& booking,
                          std::string_view key, const std::string& record) {
  Cents gross = centsOf(booking.amount);
  Cents vat = centsOf(booking.vatAmount);
  // Taken from the rounded cents, so a net line and a tax line add up exactly to the rounded
  // gross.
  long long net = gross.value - vat.value;
  // The net is checked as well: with a VAT of the opposite sign it is larger than the gross. A
  // refused booking gets no lines, though notices from takeFields remain.
  if (gross.tooLarge || vat.tooLarge || std::llabs(net) >= kCentsLimit) {
    out.refusal = base::fill(
        base::tr("record {1}: the amount {2} has more than ten digits before "
                 "the comma, which a DATEV batch cannot hold"),
        {record, exactText(booking.amount)});
    return;
  }
  bool receipt = books::isReceipt(booking);
  // Seen from the cash: a receipt raises it.
  long long sign = receipt ? 1 : -1;
  // Picks the entry in the account and BU key tables; a blank or unknown key uses entry 0.
  std::size_t index =
      books::isVatKey(key) ? static_cast<std::size_t>(key[0] - '0') : 0;
  long counter = counterAccount(booking, index);
  bool automatic = isAutomatic(counter);
  int tenths = rates_.rateOf(key, period_.year, dates_.month());
  int buKey =
      receipt ? settings_.revenueBuKeys[index] : settings_.expenseBuKeys[index];
  // DATEV takes VAT out of a gross amount only through an automatic account or a BU key. With
  // neither, or at a rate of 0, computed stays 0 and a single line needs a journal VAT of 0.
  bool computes = tenths > 0 && (automatic || buKey != 0);
  long long computed = computes ? datevVat(gross.value, tenths) : 0;

  // One gross line will do only if DATEV arrives at the journal's VAT to the cent: 119,00 at 19 %
  // gives 19,00, so a journal VAT of 19,00 passes and 18,99 is split.
  if (gross.exact && vat.exact && computed == vat.value) {
    if (gross.value == 0) {
      out.notices.push_back(
          base::fill(base::tr("record {1}: an amount of 0 moves no money; it "
                              "is not in the batch"),
                     {record}));
      return;
    }
    // An automatic account brings its own rate, so the BU key is written only where the account is
    // not automatic.
    out.lines.push_back(
        {sign * gross.value, counter, computes && !automatic ? buKey : 0});
    return;
  }

  out.notices.push_back(
      splitNotice(record, booking, gross, vat, computed, tenths));
  // With a gross of 10,00 and a journal VAT of 1,59, DATEV would compute 1,60, so 8,41 and 1,59
  // are written instead. On an automatic account the net line carries the key that turns the
  // automatic off, or VAT would be taken out of the net again.
  if (net != 0) {
    out.lines.push_back(
        {sign * net, counter, automatic ? settings_.automaticOffKey : 0});
  }
  // The tax goes straight to the VAT account of its key, output VAT for a receipt and input VAT
  // for a payment, and needs no BU key.
  if (vat.value != 0) {
    long vatAccount = receipt ? settings_.outputVatAccounts[index]
                              : settings_.inputVatAccounts[index];
    out.lines.push_back({sign * vat.value, vatAccount, 0});
  }
}

void DatevBatch::append(std::string& out, const DatevBooking& booking) const {
  for (const DatevLine& line : booking.lines) {
    out += umsatzText(line.cents);
    // The cash account stands in Konto, so S (debit) raises the cash and H (credit) lowers it. A
    // negative receipt thus becomes H and a negative payment S.
    out += line.cents < 0 ? ";\"H\";" : ";\"S\";";
    // WKZ Umsatz, Kurs, Basis-Umsatz and its WKZ: the header's EUR.
    out += ";;;;";
    int length = settings_.accountLength;
    out += std::to_string(filledAccount(settings_.cashAccount(), length)) +
           ";" + std::to_string(filledAccount(line.counterAccount, length)) +
           ";";
    // Left empty for 0, which in a DatevLine means no key; the separator after it is written
    // either way.
    if (line.buKey != 0) appendQuoted(out, std::to_string(line.buKey));
    out += ";" + booking.dayMonth + ";";
    appendQuoted(out, booking.receipt);
    out += ";;;";
    appendQuoted(out, booking.text);
    // From Postensperre (column 15) to KOST1 (37).
    out.append(kCostCentreColumn - 13, ';');
    if (!booking.costCentre.empty()) appendQuoted(out, booking.costCentre);
    // The 88 separators from column 37 to column 125. Together with those before, each line has
    // 124, so a column filled in later must take the place of an empty one without adding a
    // separator.
    out.append(kColumns - 1 - kCostCentreColumn, ';');
    out += "\r\n";
  }
}

}  // namespace reports
