/*
 * Turns the datev_* lines of the settings into a reports::DatevSettings and back into text.
 * isDatevKey tells whether a key belongs here, takeDatevSetting then reads its value into the
 * struct, and a refused value leaves the struct as it was. What depends on several keys at once is
 * left to two later checks: checkDatevSettings compares the accounts with the account length, and
 * datevBatchReady asks for the two numbers a batch cannot do without. datevSettingsText writes
 * only what differs from the defaults, in the form the readers accept.
 */
#include "app/datev_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/blanks.h"
#include "base/number_text.h"
#include "base/translation.h"

namespace app {
namespace {

// The same constants serve for matching a key and for writing it, so a line written by
// datevSettingsText is found again by isDatevKey.
constexpr std::string_view kChartKey = "datev_chart";
constexpr std::string_view kLengthKey = "datev_account_length";
constexpr std::string_view kFiscalYearKey = "datev_fiscal_year_start";
constexpr std::string_view kRevenueKey = "datev_revenue_accounts";
constexpr std::string_view kOutputVatKey = "datev_output_vat_accounts";
constexpr std::string_view kInputVatKey = "datev_input_vat_accounts";
constexpr std::string_view kRevenueBuKey = "datev_revenue_bu_keys";
constexpr std::string_view kExpenseBuKey = "datev_expense_bu_keys";
constexpr std::string_view kExpenseKey = "datev_expense_accounts";
constexpr std::string_view kAutomaticKey = "datev_automatic_accounts";
constexpr std::string_view kAutomaticOffKey = "datev_automatic_off_key";

// A G/L account has at most eight digits; a BU key at most four.
constexpr long kLargestAccount = 99'999'999;
constexpr long kLargestBuKey = 9'999;
constexpr long kLargestCentre = 99;

// Only marked for translation here; takeFour puts the text through tr() when it refuses a value.
constexpr const char* kFourAccounts =
    base::trLater("{1} takes four accounts, for the VAT keys 0, 1, 2 and 3");
constexpr const char* kFourBuKeys = base::trLater(
    "{1} takes four BU keys (0: none), for the VAT keys 0, 1, 2 and 3");

// `pattern` names the key {1}.
Status refused(std::string_view key, std::string_view pattern) {
  // The pattern must already be translated, which is why the callers pass it through tr() first.
  return Status::failure(kExitWrongUse, base::fill(pattern, {key}));
}

// Four numbers from `low` to `high`, for keys 0 to 3.
template <typename T>
Status takeFour(std::string_view key, std::string_view value, long low,
                long high, const char* refusal, std::array<T, 4>& out) {
  std::vector<std::string_view> items = base::words(value);
  std::array<T, 4> taken{};
  // The count is checked before the loop, so the index never leaves `taken`: "8300 8400" has two
  // items and is refused without a number being read.
  bool sound = items.size() == taken.size();
  for (std::size_t i = 0; sound && i < items.size(); ++i) {
    std::optional<long> n = base::wholeNumber(items[i], low, high);
    sound = n.has_value();
    if (sound) taken[i] = static_cast<T>(*n);
  }
  if (!sound) {
    return refused(key, base::tr(refusal));
  }
  // Copied only when all four numbers are sound; a bad third number must not leave two new
  // accounts beside two old ones.
  out = taken;
  return {};
}

// The first item is the account for expenses in general, the rest are exceptions by cost centre.
// "4900 1=4930 2=4210" gives expenseAccount 4900 and the centres 1 to 4930 and 2 to 4210. An empty
// value is refused, since there is no general account to fall back on.
Status takeExpenseAccounts(std::string_view value,
                           reports::DatevSettings& datev) {
  std::vector<std::string_view> items = base::words(value);
  std::optional<long> fallback;
  if (!items.empty())
    fallback = base::wholeNumber(items[0], 1, kLargestAccount);
  std::map<int, long> centres;
  bool sound = fallback.has_value();
  for (std::size_t i = 1; sound && i < items.size(); ++i) {
    std::size_t equals = items[i].find('=');
    std::optional<long> centre =
        base::wholeNumber(items[i].substr(0, equals), 1, kLargestCentre);
    // Without "=" the substr above yields the whole item, so "4930" alone could pass for a centre
    // if it were in range; the missing account is what refuses it.
    std::optional<long> account =
        equals == std::string_view::npos
            ? std::nullopt
            : base::wholeNumber(items[i].substr(equals + 1), 1,
                                kLargestAccount);
    // emplace reports false for a centre already in the map, so "4900 1=4930 1=4210" is refused
    // instead of one of the two accounts being dropped silently.
    sound = centre && account &&
            centres.emplace(static_cast<int>(*centre), *account).second;
  }
  if (!sound) {
    return refused(kExpenseKey,
                   base::tr("{1} takes an account, then CENTRE=ACCOUNT for "
                            "each cost centre (1 to 99) with an account of "
                            "its own: 4900 1=4930 2=4210"));
  }
  // Both fields are replaced together: centres set by an earlier line do not survive a new one.
  datev.expenseAccount = *fallback;
  datev.centreAccounts = std::move(centres);
  return {};
}

Status takeAutomaticAccounts(std::string_view value,
                             reports::DatevSettings& datev) {
  // Gathered aside, so that one bad account leaves the former list whole. No items at all is a
  // valid value and empties the list.
  std::vector<long> accounts;
  for (std::string_view item : base::words(value)) {
    std::optional<long> account = base::wholeNumber(item, 1, kLargestAccount);
    if (!account) {
      return refused(kAutomaticKey,
                     base::tr("{1} takes the accounts with DATEV's "
                              "automatic, none or more: 8300 8400"));
    }
    accounts.push_back(*account);
  }
  datev.automaticAccounts = std::move(accounts);
  return {};
}

Status takeFiscalYearStart(std::string_view value,
                           reports::DatevSettings& datev) {
  std::optional<long> month;
  // The length is tested first, which keeps both substr calls within the text. "07-01" gives month
  // 7; "7-01" has four characters and "07-15" another day, so both are refused.
  if (value.size() == 5 && value.substr(2) == "-01") {
    month = base::wholeNumber(value.substr(0, 2), 1, 12);
  }
  if (!month) {
    return refused(kFiscalYearKey,
                   base::tr("{1} takes the first day of the fiscal year as "
                            "MM-01: 01-01 from January, 07-01 from July"));
  }
  datev.fiscalYearStartMonth = static_cast<int>(*month);
  return {};
}

Status takeChart(std::string_view value, reports::DatevSettings& datev) {
  std::string upper(value);
  // Upper and lower case are equal here, so "skr04" is taken as SKR04. The lambda takes an
  // unsigned char because toupper is undefined for negative values other than EOF.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  if (upper == "SKR03") {
    datev.chart = reports::DatevChart::kSkr03;
  } else if (upper == "SKR04") {
    datev.chart = reports::DatevChart::kSkr04;
  } else {
    return refused(kChartKey, base::tr("{1} takes SKR03 or SKR04"));
  }
  return {};
}

// A number key: its range and where it goes.
struct NumberKey {
  std::string_view key;
  long low;
  long high;
  /// Names the key {1}; shown through tr().
  const char* refusal;
  // Each row sets exactly one of these two member pointers and leaves the other null, since the
  // fields differ in type. datevSettingsText relies on it: when longField is null it reads through
  // intField unasked.
  long reports::DatevSettings::*longField;
  int reports::DatevSettings::*intField;
};

// A row here is all a further number key needs: isDatevKey, takeDatevSetting and datevSettingsText
// each walk this table.
constexpr NumberKey kNumberKeys[] = {
    {kDatevConsultantKey, 1001, 9'999'999,
     base::trLater("{1} (the advisor's Beraternummer) takes 1001 to 9999999"),
     &reports::DatevSettings::consultant, nullptr},
    {kDatevClientKey, 1, 99'999,
     base::trLater("{1} (the Mandantennummer) takes 1 to 99999"),
     &reports::DatevSettings::client, nullptr},
    {kLengthKey, 4, 8, base::trLater("{1} takes 4 to 8 digits"), nullptr,
     &reports::DatevSettings::accountLength},
    {kAutomaticOffKey, 1, kLargestBuKey,
     base::trLater("{1} takes a BU key, 1 to 9999"), nullptr,
     &reports::DatevSettings::automaticOffKey},
};

// Unlike a number key, a key added here also needs its own branch in takeDatevSetting and its own
// line in datevSettingsText.
constexpr std::string_view kListKeys[] = {
    kChartKey,     kFiscalYearKey, kRevenueKey, kOutputVatKey, kInputVatKey,
    kRevenueBuKey, kExpenseBuKey,  kExpenseKey, kAutomaticKey,
};

std::size_t digitCount(long account) { return std::to_string(account).size(); }

// Single blanks between the numbers, none at the ends; an empty list gives "".
std::string joined(const auto& values) {
  std::string out;
  for (const auto& value : values) {
    if (!out.empty()) out += ' ';
    out += std::to_string(value);
  }
  return out;
}

// The reverse of takeExpenseAccounts. The map is sorted by centre, so "4900 2=4210 1=4930" comes
// back as "4900 1=4930 2=4210".
std::string expenseText(const reports::DatevSettings& datev) {
  std::string out = std::to_string(datev.expenseAccount);
  for (const auto& [centre, account] : datev.centreAccounts) {
    out += " " + std::to_string(centre) + "=" + std::to_string(account);
  }
  return out;
}

}  // namespace

bool isDatevKey(std::string_view key) {
  return std::any_of(std::begin(kNumberKeys), std::end(kNumberKeys),
                     [key](const NumberKey& k) { return k.key == key; }) ||
         std::find(std::begin(kListKeys), std::end(kListKeys), key) !=
             std::end(kListKeys);
}

// The key must be one that isDatevKey accepts: the last return takes whatever is left for the
// expense BU keys and does not test the name again.
Status takeDatevSetting(std::string_view key, std::string_view value,
                        reports::DatevSettings& datev) {
  for (const NumberKey& k : kNumberKeys) {
    if (k.key != key) continue;
    std::optional<long> n = base::wholeNumber(value, k.low, k.high);
    if (!n) return refused(key, base::tr(k.refusal));
    if (k.longField != nullptr) datev.*k.longField = *n;
    if (k.intField != nullptr) datev.*k.intField = static_cast<int>(*n);
    return {};
  }
  if (key == kChartKey) return takeChart(value, datev);
  if (key == kFiscalYearKey) return takeFiscalYearStart(value, datev);
  if (key == kExpenseKey) return takeExpenseAccounts(value, datev);
  if (key == kAutomaticKey) return takeAutomaticAccounts(value, datev);
  if (key == kRevenueKey) {
    return takeFour(key, value, 1, kLargestAccount, kFourAccounts,
                    datev.revenueAccounts);
  }
  if (key == kOutputVatKey) {
    return takeFour(key, value, 1, kLargestAccount, kFourAccounts,
                    datev.outputVatAccounts);
  }
  if (key == kInputVatKey) {
    return takeFour(key, value, 1, kLargestAccount, kFourAccounts,
                    datev.inputVatAccounts);
  }
  // BU keys may be 0, meaning none, whereas the account lists above start at 1.
  if (key == kRevenueBuKey) {
    return takeFour(key, value, 0, kLargestBuKey, kFourBuKeys,
                    datev.revenueBuKeys);
  }
  return takeFour(key, value, 0, kLargestBuKey, kFourBuKeys,
                  datev.expenseBuKeys);
}

// Run this once all keys are read: the length may stand after the accounts in the settings, so no
// single key can be judged alone. With a length of 4, 4900 fits and 10000 is refused; shorter
// accounts pass. BU keys are not accounts and are left out.
Status checkDatevSettings(const reports::DatevSettings& datev) {
  auto size = static_cast<std::size_t>(datev.accountLength);
  auto fits = [size](long account) { return digitCount(account) <= size; };
  std::vector<std::pair<std::string_view, std::vector<long>>> lists = {
      {kRevenueKey,
       {datev.revenueAccounts.begin(), datev.revenueAccounts.end()}},
      {kOutputVatKey,
       {datev.outputVatAccounts.begin(), datev.outputVatAccounts.end()}},
      {kInputVatKey,
       {datev.inputVatAccounts.begin(), datev.inputVatAccounts.end()}},
      {kAutomaticKey, datev.automaticAccounts},
      {kExpenseKey, {datev.expenseAccount}},
  };
  // The centres' accounts join the list of kExpenseKey, because that key set them. This works only
  // while that entry stays last in `lists`.
  for (const auto& [centre, account] : datev.centreAccounts) {
    lists.back().second.push_back(account);
  }
  // Ends at the first account that is too long, so a second one shows up only after the first is
  // corrected.
  for (const auto& [key, accounts] : lists) {
    auto wide = std::find_if_not(accounts.begin(), accounts.end(), fits);
    if (wide != accounts.end()) {
      return Status::failure(
          kExitWrongUse,
          base::fill(base::tr("{1} names {2}, which has more digits than "
                              "datev_account_length ({3})"),
                     {key, std::to_string(*wide),
                      std::to_string(datev.accountLength)}));
    }
  }
  return {};
}

std::string datevSettingsText(const reports::DatevSettings& datev) {
  // A default-made struct is the measure of what was changed.
  const reports::DatevSettings defaults;
  std::string lines;
  auto line = [&lines](std::string_view key, const std::string& value) {
    lines += std::string(key) + " = " + value + "\n";
  };
  for (const NumberKey& k : kNumberKeys) {
    long value =
        k.longField != nullptr ? datev.*k.longField : datev.*k.intField;
    long delivered =
        k.longField != nullptr ? defaults.*k.longField : defaults.*k.intField;
    if (value != delivered) line(k.key, std::to_string(value));
  }
  if (datev.chart != defaults.chart) {
    line(kChartKey, "SKR" + std::string(reports::chartCode(datev.chart)));
  }
  if (datev.fiscalYearStartMonth != defaults.fiscalYearStartMonth) {
    int month = datev.fiscalYearStartMonth;
    // The reader insists on two digits, so month 7 is written as "07-01".
    line(kFiscalYearKey,
         (month < 10 ? "0" : "") + std::to_string(month) + "-01");
  }
  auto list = [&](std::string_view key, const auto& value,
                  const auto& delivered) {
    if (value != delivered) line(key, joined(value));
  };
  list(kRevenueKey, datev.revenueAccounts, defaults.revenueAccounts);
  list(kOutputVatKey, datev.outputVatAccounts, defaults.outputVatAccounts);
  list(kInputVatKey, datev.inputVatAccounts, defaults.inputVatAccounts);
  list(kRevenueBuKey, datev.revenueBuKeys, defaults.revenueBuKeys);
  list(kExpenseBuKey, datev.expenseBuKeys, defaults.expenseBuKeys);
  // One key holds both fields, so a change in either writes the whole line.
  if (datev.expenseAccount != defaults.expenseAccount ||
      datev.centreAccounts != defaults.centreAccounts) {
    line(kExpenseKey, expenseText(datev));
  }
  list(kAutomaticKey, datev.automaticAccounts, defaults.automaticAccounts);
  // With nothing changed the heading is left out as well.
  if (lines.empty()) return lines;
  return "\n# The DATEV batch: the advisor's numbers, the chart and its "
         "accounts.\n" +
         lines;
}

Status datevBatchReady(const reports::DatevSettings& datev,
                       std::string_view command) {
  // Zero stands for "not set"; the ranges in kNumberKeys start at 1001 and 1, so no accepted value
  // can be mistaken for it. When both are missing, only the consultant's number is named.
  std::string_view missing = datev.consultant == 0 ? kDatevConsultantKey
                             : datev.client == 0   ? kDatevClientKey
                                                   : std::string_view();
  if (missing.empty()) return {};
  return Status::failure(
      kExitWrongUse,
      base::fill(missing == kDatevConsultantKey
                     ? base::tr("{1}: a DATEV batch needs {2} in the settings "
                                "(the advisor's Beraternummer, which the tax "
                                "advisor gives)")
                     : base::tr("{1}: a DATEV batch needs {2} in the settings "
                                "(the Mandantennummer, which the tax advisor "
                                "gives)"),
                 {command, missing}));
}

}  // namespace app
