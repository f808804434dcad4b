/*
 * Writes bookings as balanced ledger transactions, with the declarations of the accounts they use.
 * Bookings go through a LedgerExporter twice: addAccounts collects their accounts in a
 * LedgerChart, and append writes the transactions. Both take their postings from eachPosting, so
 * an account posted to is one that was declared, as long as both get the same bookings and record
 * numbers. The exporter keeps the account names it has built, so even a lookup can change it.
 * exportLedger shows the order of calls for a single month.
 */
#include "reports/ledger_journal.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "base/blanks.h"
#include "base/cp437.h"
#include "books/booking_kinds.h"
#include "books/exact_decimal.h"
#include "reports/export_text.h"

namespace reports {
namespace {

// Account names of the ledger export (UTF-8, like the whole export).
constexpr std::string_view kCashAccount = "Kasse";
constexpr std::string_view kRevenueAccount = "Einnahmen";
constexpr std::string_view kExpenseAccount = "Ausgaben";
constexpr std::string_view kNoCentreAccount = "Ausgaben:ohne Kostenstelle";
constexpr std::string_view kOutputVatAccount = "Umsatzsteuer";
constexpr std::string_view kInputVatAccount = "Vorsteuer";
constexpr std::string_view kCarryOverAccount = "Übertrag";
constexpr std::string_view kOpeningAccount = "Saldovortrag";
constexpr std::string_view kOpeningText = "Kassastand am Jahresanfang";
constexpr std::string_view kHandVatKey = "händisch";
constexpr std::string_view kRecordNote = "; Satz ";

// The amounts carry no commodity symbol; this shows them with two
// decimals in hledger's reports.
constexpr std::string_view kCommodity = "commodity 1000.00\n";

// The column where posting amounts end, so the journal reads as a table.
constexpr std::size_t kAmountEndColumn = 56;

// The index here is the sort rank; sorting by the tag letters instead would put assets (A) before
// cash (C).
constexpr AccountType kTypeOrder[] = {
    AccountType::kCash,   AccountType::kAsset,   AccountType::kLiability,
    AccountType::kEquity, AccountType::kRevenue, AccountType::kExpense,
};

int rankOf(AccountType type) {
  return static_cast<int>(
      std::find(std::begin(kTypeOrder), std::end(kTypeOrder), type) -
      std::begin(kTypeOrder));
}

std::string twoDigits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10)) +
         static_cast<char>('0' + n % 10);
}

// A piece of an account name: the characters that end or split an account
// (":" for a sub-account, ";" for a comment, two blanks for the amount)
// cannot appear.
std::string accountPart(std::string_view text) {
  // Both blank rules look at what is already in the output: leading blanks go and a run shrinks to
  // one, so "A:  B;" becomes "A. B,".
  std::string out;
  for (char c : text) {
    if (c == ':') c = '.';
    if (c == ';') c = ',';
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void posting(std::string& out, std::string_view account,
             std::string_view amount, bool negate) {
  // A zero is written without a sign, and a negative amount to be negated loses its minus: "-5"
  // becomes "5", not "--5".
  if (negate && amount == "0") negate = false;
  if (negate && amount[0] == '-') {
    amount.remove_prefix(1);
    negate = false;
  }
  out += "    ";
  out += account;
  // textWidth counts characters, so the two-byte Ü of "Übertrag" takes one column. For "Kasse" and
  // "1500" used is 4 + 5 + 4 = 13, which leaves 43 blanks; a line too long for the column still
  // gets the two blanks that part account from amount.
  std::size_t used = 4 + textWidth(account) + amount.size() + (negate ? 1 : 0);
  out.append(used + 2 > kAmountEndColumn ? 2 : kAmountEndColumn - used, ' ');
  if (negate) out += '-';
  out += amount;
  out += '\n';
}

}  // namespace

// --- declarations ---------------------------------------------------------

void LedgerChart::add(const std::string& account, AccountType type) {
  int rank = rankOf(type);
  // Each colon ends the name of a parent: "Ausgaben:01 BÜRO" enters "Ausgaben" first, then itself.
  // emplace leaves an entry that is there already, so an account may be added again for every
  // booking.
  for (std::size_t colon = account.find(':'); colon != std::string::npos;
       colon = account.find(':', colon + 1)) {
    accounts_.emplace(std::pair(rank, account.substr(0, colon)), type);
  }
  accounts_.emplace(std::pair(rank, account), type);
}

std::vector<std::pair<std::string, AccountType>> LedgerChart::accounts() const {
  std::vector<std::pair<std::string, AccountType>> out;
  out.reserve(accounts_.size());
  // The map is sorted by rank, then name; a parent's name is a prefix of its sub-accounts' names
  // and so precedes them.
  for (const auto& [key, type] : accounts_) out.emplace_back(key.second, type);
  return out;
}

void appendLedgerDeclarations(std::string& out, const LedgerChart& chart) {
  out += kCommodity;
  if (!chart.empty()) out += '\n';
  for (const auto& [account, type] : chart.accounts()) {
    out += "account ";
    out += account;
    out += "\n    ; type: ";
    out += static_cast<char>(type);
    out += '\n';
  }
}

// --- transactions ---------------------------------------------------------

LedgerExporter::LedgerExporter(int month, int year,
                               const books::CostCentreTable& centres,
                               const books::KeyRates& rates)
    : dates_(month, year), centres_(centres) {
  // Key 0 has the fixed rate 0; keys 1 to 3 read rates[0] to rates[2]. The first index of vat_ is
  // the result of isReceipt: 1 for receipts, 0 for expenditures.
  for (int k = 0; k < 4; ++k) {
    std::string rate =
        books::rateText(k == 0 ? 0 : rates[static_cast<std::size_t>(k - 1)]) +
        "%";
    vat_[1]['0' + k] = std::string(kOutputVatAccount) + ":" + rate;
    vat_[0]['0' + k] = std::string(kInputVatAccount) + ":" + rate;
  }
  for (int b = 0; b < 256; ++b) {
    if (b < 32 || b >= 128) {
      glyphs_[b] = base::codePointToUtf8(
          base::cp437ToUnicode(static_cast<std::uint8_t>(b)));
    }
  }
}

std::optional<std::string> LedgerExporter::dateWarning(std::string_view typed,
                                                       long record) {
  return reports::dateWarning(dates_, typed, record);
}

// Appends the text field as UTF-8 without blanks at either end, each
// character passed through `fix` first.
template <typename Fix>
void LedgerExporter::appendTrimmed(std::string& out, const std::string& cp437,
                                   Fix fix) {
  std::size_t first = cp437.find_first_not_of(' ');
  std::size_t last = cp437.find_last_not_of(std::string_view(" \0", 2));
  // A field of blanks and zero bytes appends nothing, which append relies on to detect a missing
  // code or text.
  if (first == std::string::npos || last == std::string::npos) return;
  for (std::size_t i = first; i <= last; ++i) {
    auto b = static_cast<std::uint8_t>(cp437[i]);
    if (b >= 32 && b < 128) {
      out += fix(static_cast<char>(b), i == first);
    } else {
      out += glyphs_[b];
    }
  }
}

// Calls post(account, type, amount, negate) for each posting of the
// booking's transaction, in the order they are written.
template <typename Post>
void LedgerExporter::eachPosting(const books::JournalRecord& booking,
                                 long record, Post post) {
  books::ExactAmount grossAmount(booking.amount);
  std::string gross = grossAmount.text();
  if (books::isCarryOverBooking(record, booking)) {
    post(kCashAccount, AccountType::kCash, gross, false);
    post(kCarryOverAccount, AccountType::kEquity, gross, true);
    return;
  }
  books::ExactAmount vatAmount(booking.vatAmount);
  // The net is the gross less the VAT, so the postings sum to zero: a receipt of 119 with VAT 19
  // posts 119, -100 and -19.
  std::string net = grossAmount.minus(vatAmount);
  std::string vat = vatAmount.text();
  if (books::isReceipt(booking)) {
    post(kCashAccount, AccountType::kCash, gross, false);
    post(kRevenueAccount, AccountType::kRevenue, net, true);
    if (vat != "0") {
      post(vatAccount(booking), AccountType::kLiability, vat, true);
    }
  } else {
    post(expenseAccount(booking), AccountType::kExpense, net, false);
    if (vat != "0") post(vatAccount(booking), AccountType::kAsset, vat, false);
    post(kCashAccount, AccountType::kCash, gross, true);
  }
}

void LedgerExporter::addAccounts(LedgerChart& chart,
                                 const books::JournalRecord& booking,
                                 long record) {
  eachPosting(
      booking, record,
      [&chart](std::string_view account, AccountType type, const std::string&,
               bool) { chart.add(std::string(account), type); });
}

void LedgerExporter::append(std::string& out,
                            const books::JournalRecord& booking, long record) {
  out += '\n';
  out += dates_.isoDate(booking.date);
  out += " *";
  std::size_t codeAt = out.size();
  out += " (";
  // The code ends at ")"; the description must not open a comment (";")
  // and, without a code, must not read as one.
  appendTrimmed(out, booking.receiptNo, [](char c, bool) {
    return c == '(' ? '[' : c == ')' ? ']' : c;
  });
  // The two characters after codeAt are " ("; nothing beyond them means an empty receipt number,
  // and the resize then takes back the bracket but keeps the blank.
  bool hasCode = out.size() > codeAt + 2;
  if (hasCode) {
    out += ") ";
  } else {
    out.resize(codeAt + 1);
  }
  std::size_t textAt = out.size();
  appendTrimmed(out, booking.text, [hasCode](char c, bool first) {
    return c == ';' ? ',' : (c == '(' && first && !hasCode) ? '[' : c;
  });
  // Without a text, the blank that would part it from the mark or code goes too, so the line does
  // not end in a blank.
  if (out.size() == textAt) out.pop_back();
  out += "\n    ";
  out += kRecordNote;
  char number[24];
  out.append(number, std::to_chars(number, number + sizeof number, record).ptr);
  out += '\n';
  eachPosting(
      booking, record,
      [&out](std::string_view account, AccountType, const std::string& amount,
             bool negate) { posting(out, account, amount, negate); });
}

const std::string& LedgerExporter::expenseAccount(
    const books::JournalRecord& booking) {
  std::optional<int> centre = books::costCentreOf(booking);
  // Slot 0 stands for bookings without a cost centre; an empty string means the name has not been
  // made yet.
  std::string& account = expense_[centre.value_or(0)];
  if (!account.empty()) return account;
  if (!centre) return account = kNoCentreAccount;
  account = std::string(kExpenseAccount) + ":" + twoDigits(*centre);
  std::string name = accountPart(shortNameOf(centres_, *centre));
  if (!name.empty()) account += " " + name;
  return account;
}

const std::string& LedgerExporter::vatAccount(
    const books::JournalRecord& booking) {
  const std::string& key = booking.vatKey;
  bool receipt = books::isReceipt(booking);
  // Keys that are not exactly one byte long share otherVat_, which is rebuilt on each call, so the
  // returned reference holds its name only until the next such key.
  std::string* account = &otherVat_;
  if (key.size() == 1) {
    account = &vat_[receipt][static_cast<std::uint8_t>(key[0])];
    if (!account->empty()) return *account;
  }
  // Keys 0 to 3 do not get here, as the constructor named their accounts. A blank key leaves
  // nothing after trimming and takes "händisch".
  std::string part = accountPart(base::trimBlanks(fieldText(key)));
  *account = std::string(receipt ? kOutputVatAccount : kInputVatAccount) + ":" +
             (part.empty() ? std::string(kHandVatKey) : part);
  return *account;
}

// Must run before appendLedgerDeclarations, or the two accounts that appendOpening posts to go
// undeclared.
void addOpeningAccounts(LedgerChart& chart) {
  chart.add(std::string(kCashAccount), AccountType::kCash);
  chart.add(std::string(kOpeningAccount), AccountType::kEquity);
}

void appendOpening(std::string& out, int year, double cash) {
  std::string amount = books::exactAmount(cash);
  out += '\n';
  out += books::BookingDates(1, year).isoDate("1");
  out += " * ";
  out += kOpeningText;
  out += '\n';
  posting(out, kCashAccount, amount, false);
  posting(out, kOpeningAccount, amount, true);
}

MonthExport exportLedger(const MonthBookings& month,
                         const books::CostCentreTable& centres) {
  MonthExport result;
  LedgerExporter exporter(month.month, month.year, centres, month.rates);
  LedgerChart chart;
  // Both loops count from firstRecord, because the test for the carry-over booking takes the
  // record number too; a different count in one loop could post to accounts the other never
  // declared.
  long record = month.firstRecord;
  for (const books::JournalRecord& b : month.bookings) {
    if (auto warning = exporter.dateWarning(b.date, record)) {
      result.warnings.push_back(std::move(*warning));
    }
    exporter.addAccounts(chart, b, record++);
  }
  // The chart must be complete here, as the declarations stand ahead of the transactions in the
  // text.
  appendLedgerDeclarations(result.text, chart);
  // About the size of a transaction, so the text grows in few steps.
  result.text.reserve(result.text.size() + month.bookings.size() * 240);
  record = month.firstRecord;
  for (const books::JournalRecord& b : month.bookings) {
    exporter.append(result.text, b, record++);
  }
  return result;
}

}  // namespace reports
