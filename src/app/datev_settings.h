// The datev_ keys of the settings file: how the DATEV batch of `export
// --format datev` and `year --format datev` maps the books onto the tax
// advisor's DATEV. Each key's value is checked as it is read (a fault is
// kExitWrongUse naming the key, as for every other key), the accounts
// against datev_account_length once the whole file is read. A batch needs
// datev_consultant and datev_client; every other key has the SKR03 default
// of reports::DatevSettings. Nothing here touches a file.
//
//   datev_consultant          the advisor's Beraternummer, 1001 to 9999999
//   datev_client              the Mandantennummer, 1 to 99999
//   datev_chart               SKR03 (cash account 1000) or SKR04 (1600)
//   datev_account_length      digits of a G/L account, 4 to 8
//   datev_fiscal_year_start   MM-01, the first day of the fiscal year
//   datev_revenue_accounts    four accounts: keys 0, 1, 2, 3
//   datev_output_vat_accounts four accounts for a VAT DATEV does not
//   datev_input_vat_accounts  compute itself, of receipts and expenditures
//   datev_revenue_bu_keys     four BU keys (0: none) where the account has
//   datev_expense_bu_keys     no automatic
//   datev_expense_accounts    an account, then CENTRE=ACCOUNT pairs
//   datev_automatic_accounts  the accounts with DATEV's automatic
//   datev_automatic_off_key   the BU key that switches it off
#pragma once

#include <string>
#include <string_view>

#include "app/status.h"
#include "reports/datev_batch.h"

namespace app {

inline constexpr std::string_view kDatevConsultantKey = "datev_consultant";
inline constexpr std::string_view kDatevClientKey = "datev_client";

/// Whether `key` is a datev_ key of the table above.
bool isDatevKey(std::string_view key);
/// Takes `value` for the datev_ key `key`; kExitWrongUse naming the key
/// when it is not a value of that key.
Status takeDatevSetting(std::string_view key, std::string_view value,
                        reports::DatevSettings& datev);
/// After the whole file: every account fits datev_account_length.
Status checkDatevSettings(const reports::DatevSettings& datev);
/// The datev_ lines of a settings file for the keys whose values differ
/// from the defaults, under a comment; empty when none does.
std::string datevSettingsText(const reports::DatevSettings& datev);
/// Done when a batch can be made: kExitWrongUse naming datev_consultant or
/// datev_client when one is not set, told as "COMMAND: ...".
Status datevBatchReady(const reports::DatevSettings& datev,
                       std::string_view command);

}  // namespace app
