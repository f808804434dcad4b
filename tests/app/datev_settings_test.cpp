/*
 * Runs short settings texts through app::parseSettings and checks the DATEV part of what comes
 * back. Accepted text is read into typed fields, then written by app::settingsText and parsed
 * again, so reader and writer are held to each other. Refused text must give the wrong-use exit
 * status and a message naming the key. The account length ties several keys together, so the same
 * account list is tried under two lengths.
 */
#include "app/datev_settings.h"

#include <gtest/gtest.h>

#include "app/settings.h"

namespace {

// Every parse gets this same base, so results differ only through the text under test.
const app::Settings kDelivered{"/d/A", "/d/LPT1.prn", 500, ""};

app::Outcome<app::ParsedSettings> parsed(const std::string& text) {
  return app::parseSettings(text, kDelivered);
}

TEST(DatevSettings, LinesSetTheBatchsNumbersChartAndAccounts) {
  // The chart name is accepted in lower case, and one account may stand for several VAT keys, as
  // 4200 does here.
  app::Outcome<app::ParsedSettings> settings = parsed(
      "datev_consultant = 29098\n"
      "datev_client = 55003\n"
      "datev_chart = skr04\n"
      "datev_account_length = 5\n"
      "datev_fiscal_year_start = 07-01\n"
      "datev_revenue_accounts = 4200 4300 4400 4200\n"
      "datev_output_vat_accounts = 3800 3801 3806 3800\n"
      "datev_input_vat_accounts = 1400 1401 1406 1400\n"
      "datev_revenue_bu_keys = 0 2 3 0\n"
      "datev_expense_bu_keys = 0 8 9 0\n"
      "datev_expense_accounts = 6300 1=6815 12=6310\n"
      "datev_automatic_accounts =\n"
      "datev_automatic_off_key = 40\n"
      "password_hash = "
      "$argon2id$v=19$m=19456,t=2,p=1$/LJIEL6+9byAWJBtl4v3jw$"
      "Jz6p8jIboM+fFTA5CcegIVTruxvuh1winhp6RPRW2iY\n");
  ASSERT_TRUE(settings.ok()) << settings.status().message();
  const reports::DatevSettings& d = settings->settings.datev;
  EXPECT_EQ(29098, d.consultant);
  EXPECT_EQ(55003, d.client);
  EXPECT_EQ(reports::DatevChart::kSkr04, d.chart);
  // No line sets the cash account: it follows from the chart, 1600 for SKR04 here and 1000 for the
  // default chart.
  EXPECT_EQ(1600, d.cashAccount());
  EXPECT_EQ(5, d.accountLength);
  EXPECT_EQ(7, d.fiscalYearStartMonth);
  EXPECT_EQ((std::array<long, 4>{4200, 4300, 4400, 4200}), d.revenueAccounts);
  EXPECT_EQ((std::array<long, 4>{1400, 1401, 1406, 1400}), d.inputVatAccounts);
  EXPECT_EQ(6300, d.expenseAccount);
  // The bare first number became expenseAccount; each CENTRE=ACCOUNT pair lands here, so "12=6310"
  // gives {12, 6310}.
  EXPECT_EQ((std::map<int, long>{{1, 6815}, {12, 6310}}), d.centreAccounts);
  // An empty value is valid for this key, whereas datev_expense_accounts refuses one.
  EXPECT_TRUE(d.automaticAccounts.empty());
  // What the file says reads back from what the program writes.
  app::Outcome<app::ParsedSettings> again =
      parsed(app::settingsText(settings->settings));
  ASSERT_TRUE(again.ok()) << again.status().message();
  // Comparing the whole settings also covers fields not checked singly above, such as the output
  // VAT accounts and BU keys.
  EXPECT_EQ(settings->settings, again->settings);
}

TEST(DatevSettings, DefaultsAreSkr03sAndWriteNoLine) {
  app::Outcome<app::ParsedSettings> settings = parsed("");
  ASSERT_TRUE(settings.ok());
  EXPECT_EQ(reports::DatevSettings(), settings->settings.datev);
  EXPECT_EQ(1000, settings->settings.datev.cashAccount());
  // Searching for the shared prefix catches any DATEV key written although it holds its default.
  EXPECT_EQ(std::string::npos,
            app::settingsText(settings->settings).find("datev_"));
}

TEST(DatevSettings, ValueThatIsNoneOfTheKeysIsRefusedNamingIt) {
  struct Refused {
    const char* line;
    const char* message;
  };
  // The last two cases are well formed but clash with the default length of 4: 84000 and 49000
  // have five digits. Others cover a sign, a repeated centre (1=4930 1=4940) and a centre of 100.
  const Refused cases[] = {
      {"datev_consultant = 999",
       "line 1: datev_consultant (the advisor's Beraternummer) takes 1001 to "
       "9999999"},
      {"datev_client = 0",
       "line 1: datev_client (the Mandantennummer) takes 1 to 99999"},
      {"datev_client = +5", "line 1: datev_client"},
      {"datev_chart = SKR05", "line 1: datev_chart takes SKR03 or SKR04"},
      {"datev_account_length = 9",
       "line 1: datev_account_length takes 4 to 8 digits"},
      {"datev_fiscal_year_start = 07-15",
       "line 1: datev_fiscal_year_start takes the first day of the fiscal "
       "year as MM-01"},
      {"datev_fiscal_year_start = 13-01", "datev_fiscal_year_start takes"},
      {"datev_revenue_accounts = 8400 8300",
       "line 1: datev_revenue_accounts takes four accounts, for the VAT keys "
       "0, 1, 2 and 3"},
      {"datev_expense_bu_keys = 0 8 9 x",
       "datev_expense_bu_keys takes four BU keys (0: none)"},
      {"datev_expense_accounts = 4900 1=4930 1=4940",
       "line 1: datev_expense_accounts takes an account, then CENTRE=ACCOUNT"},
      {"datev_expense_accounts = 4900 100=4930",
       "datev_expense_accounts takes"},
      {"datev_expense_accounts =", "datev_expense_accounts takes"},
      {"datev_automatic_accounts = 8400 AM",
       "line 1: datev_automatic_accounts takes the accounts"},
      {"datev_automatic_off_key = 0", "datev_automatic_off_key takes a BU key"},
      {"datev_revenue_accounts = 8200 8300 84000 8200",
       "datev_revenue_accounts names 84000, which has more digits than "
       "datev_account_length (4)"},
      {"datev_expense_accounts = 4900 2=49000",
       "datev_expense_accounts names 49000"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.line);
    app::Outcome<app::ParsedSettings> settings = parsed(std::string(c.line));
    // A case that parses ends the whole test here, because the lines below read the failure's
    // status.
    ASSERT_FALSE(settings.ok());
    EXPECT_EQ(app::kExitWrongUse, settings.status().exitStatus());
    // The expected text is only a fragment, so a case may leave out the line number or the
    // message's end.
    EXPECT_NE(std::string::npos, settings.status().message().find(c.message))
        << settings.status().message();
  }
}

// The account list refused above for 84000 passes once the text itself sets the length to 5.
TEST(DatevSettings, LongerAccountsFitAWiderLength) {
  EXPECT_TRUE(parsed("datev_account_length = 5\n"
                     "datev_revenue_accounts = 8200 8300 84000 8200\n")
                  .ok());
}

}  // namespace
