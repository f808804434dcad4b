/*
 * The text side of the settings is tested here, without touching the disk. A table of small texts
 * goes through parseSettings and gives either the expected settings or the exact message with its
 * line number. Further tests write settings with settingsText and parse them again, since both
 * must agree on quoting and number format. The last ones cover replacing the password hash within
 * a text and the strict reading of cash amounts.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "books/vat_rates.h"

// The cases name the first four settings by position; the others stay as
// delivered.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Parsing starts from these values, so a key missing from a text shows up as one of them. The
// fields are filled by position here and in the cases below: drive, printer, pause, hash, and as
// the seventh the opening cash. A new field in the middle of app::Settings would shift them.
const app::Settings kDelivered{"/d/A", "/d/LPT1.prn", 500, ""};
// The result of the parse is used without a check, so the text must be a valid list of rates.
app::Settings withRates(const char* text) {
  app::Settings settings = kDelivered;
  std::string error;
  settings.vatRates = *books::VatRates::parse(text, error);
  return settings;
}

app::Settings withSupplier(reports::DataSupplier supplier) {
  app::Settings settings = kDelivered;
  settings.auditSupplier = std::move(supplier);
  return settings;
}

app::Settings withBooksYear(int year) {
  app::Settings settings = kDelivered;
  settings.booksYear = year;
  return settings;
}

// This is a macro and not a constant because the cases join it to neighbouring literals at compile
// time, as in "password_hash = " KB_HASH "\n". It has to be a complete Argon2 hash: the parser
// refuses a truncated one.
#define KB_HASH                                            \
  "$argon2id$v=19$m=19456,t=2,p=1$/LJIEL6+9byAWJBtl4v3jw$" \
  "Jz6p8jIboM+fFTA5CcegIVTruxvuh1winhp6RPRW2iY"

struct ParseCase {
  // This becomes part of the gtest name, so it must be unique and may hold only letters and
  // digits.
  const char* name;
  const char* text;
  const char* error;  // "" when sound
  // Compared only when the text parses. The cases with an error pass kDelivered here, but it is
  // not looked at.
  app::Settings expected;
};

class SettingsParse : public testing::TestWithParam<ParseCase> {};

TEST_P(SettingsParse, ValuesOrTheLineThatIsWrong) {
  app::Outcome<app::ParsedSettings> parsed =
      app::parseSettings(GetParam().text, kDelivered);
  // A successful outcome has an empty message, so one comparison covers both kinds of case, and an
  // unexpected error shows its text.
  EXPECT_EQ(GetParam().error, parsed.status().message());
  if (parsed.ok()) {
    EXPECT_EQ(GetParam().expected, parsed->settings);
  } else {
    // Unusable settings end the program before anything is touched.
    EXPECT_EQ(app::kExitWrongUse, parsed.status().exitStatus());
  }
}

// A # begins a comment only at the start or after a blank: "/x/A  # the drive" gives "/x/A", while
// "kasse#2" stays whole. Escapes in quoted values pass two readers, so "\\x01" here is \x01 in the
// file and one byte after parsing. The rates are measured as shown, with a comma: "13,5" has 4
// characters where 3 are allowed, "5,5 10 20" needs 3+2+2 = 7 of the 6 allowed, and "5,5 19 7"
// just fits with 3+2+1. The lone byte 0xfc is ü in Latin-1 but not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsParse,
    testing::Values(
        ParseCase{"EmptyTakesDelivered", "", "", kDelivered},
        ParseCase{"CommentsAndBlanks",
                  "# top\n\n  drive_a =  /x/A  # the drive\r\n"
                  "pause_count_us=0\n",
                  "",
                  {"/x/A", "/d/LPT1.prn", 0, ""}},
        ParseCase{"HashInsideValueStays",
                  "printer = |lp -d kasse#2\ndrive_a = /srv/k#1\n",
                  "",
                  {"/srv/k#1", "|lp -d kasse#2", 500, ""}},
        ParseCase{"HashKey",
                  "password_hash = " KB_HASH "\n",
                  "",
                  {"/d/A", "/d/LPT1.prn", 500, KB_HASH}},
        ParseCase{"QuotedValuesAreTakenExactly",
                  "drive_a = \"/home/k/daten #1\"  # a comment\n"
                  "printer = \" |lp \\\"x\\\" \\\\ \\x01\\t\"\n",
                  "",
                  {"/home/k/daten #1", " |lp \"x\" \\ \x01\t", 500, ""}},
        ParseCase{"UnclosedQuoteNamesLine", "\ndrive_a = \"/home/k/daten #1\n",
                  "line 2: the quoted value of drive_a is not closed, or has "
                  "text after its closing quote or a backslash not followed "
                  "by \\ \" n t or xHH",
                  kDelivered},
        ParseCase{"TextAfterTheClosingQuoteNamesLine", "drive_a = \"/a\" b\n",
                  "line 1: the quoted value of drive_a is not closed, or has "
                  "text after its closing quote or a backslash not followed "
                  "by \\ \" n t or xHH",
                  kDelivered},
        // An escape sequence in a key went to the terminal as it was.
        ParseCase{"ControlBytesOfAKeyAreEscaped", "\x1b[2Jcolour\x9b = 3\n",
                  "line 1: unknown key \"\\x1b[2Jcolour\\x9b\"", kDelivered},
        ParseCase{"TruncatedHashIsRefused",
                  "password_hash = $argon2id$v=19$m=19456,t=2,p=1$abc\n",
                  "line 1: password_hash is not an Argon2 hash (set it with "
                  "kassabuch --set-password)",
                  kDelivered},
        ParseCase{"UnknownKeyNamesLine", "# x\ndrive_a = /a\ncolour = 3\n",
                  "line 3: unknown key \"colour\"", kDelivered},
        ParseCase{"LineWithoutEquals", "drive_a /a\n",
                  "line 1: expected \"key = value\"", kDelivered},
        ParseCase{"EmptyPrinter", "printer =\n", "line 1: printer is empty",
                  kDelivered},
        ParseCase{"OpeningCashTakesADecimalComma",
                  "opening_cash = 1234,56\n",
                  "",
                  {"/d/A", "/d/LPT1.prn", 500, "", {}, 0, 1234.56}},
        ParseCase{"OpeningCashWithGroupMarksIsRefused",
                  "opening_cash = 1.234,56\n",
                  "line 1: opening_cash must be an amount such as 1234.56 or "
                  "1234,56, without group marks",
                  kDelivered},
        ParseCase{"PauseNotANumber", "pause_count_us = 5ms\n",
                  "line 1: pause_count_us must be a whole number from 0 to "
                  "1000000",
                  kDelivered},
        ParseCase{"NegativePause", "pause_count_us = -1\n",
                  "line 1: pause_count_us must be a whole number from 0 to "
                  "1000000",
                  kDelivered},
        ParseCase{"PlainPasswordIsNoHash", "\npassword_hash = 12345\n",
                  "line 2: password_hash is not an Argon2 hash (set it with "
                  "kassabuch --set-password)",
                  kDelivered},
        ParseCase{"VatRatesByPeriod",
                  "vat_rates = 7 19 0; 2020-07-01 5 16 0; 2021-01-01 7 19 0\n",
                  "",
                  withRates("7 19 0; 2020-07-01 5 16 0; 2021-01-01 7 19 0")},
        ParseCase{"VatRatesWithADecimal",
                  "vat_rates = 5.5 19 7  # reduced first\n", "",
                  withRates("5.5 19 7")},
        ParseCase{"VatRatesThatDoNotParse", "vat_rates = 7 19\n",
                  "line 1: vat_rates: a period names three rates, for the "
                  "keys 1, 2 and 3: \"7 19\"",
                  kDelivered},
        ParseCase{"VatPeriodNotOnTheFirstOfAMonth",
                  "vat_rates = 7 19 0; 2020-07-15 5 16 0\n",
                  "line 1: vat_rates: a period begins on the first of a "
                  "month, not on 2020-07-15",
                  kDelivered},
        ParseCase{"VatRateTooWideForTheLegend", "vat_rates = 13.5 9 0\n",
                  "line 1: vat_rates: the rates 13,5 9 0 of the first period "
                  "do not fit the entry screen (a rate of at most 3 "
                  "characters, as 5,5 or 19, and 6 for the three)",
                  kDelivered},
        ParseCase{"VatRatesTooWideForTheErrorText",
                  "vat_rates = 7 19 0; 2021-01-01 5.5 10 20\n",
                  "line 1: vat_rates: the rates 5,5 10 20 of the period from "
                  "2021-01-01 do not fit the entry screen (a rate of at most "
                  "3 characters, as 5,5 or 19, and 6 for the three)",
                  kDelivered},
        ParseCase{"BooksYear", "books_year = 2025\n", "", withBooksYear(2025)},
        ParseCase{"BooksYearNotAYear", "books_year = 25x\n",
                  "line 1: books_year must be a year from 1 to 9999",
                  kDelivered},
        ParseCase{"BooksYearZero", "books_year = 0\n",
                  "line 1: books_year must be a year from 1 to 9999",
                  kDelivered},
        ParseCase{"AuditSupplierTexts",
                  "audit_supplier_name = Müller & Söhne\n"
                  "audit_supplier_location = \"Hauptstr. 1 #2, Wien\"\n"
                  "audit_supplier_comment = <UID> ATU123\n",
                  "",
                  withSupplier({"Müller & Söhne", "Hauptstr. 1 #2, Wien",
                                "<UID> ATU123"})},
        // A control character is no XML text: index.xml would not parse.
        ParseCase{"AuditSupplierWithAControlCharacter",
                  "audit_supplier_comment = \"a\\x01b\"\n",
                  "line 1: audit_supplier_comment must be UTF-8 text without "
                  "control characters",
                  kDelivered},
        ParseCase{"AuditSupplierThatIsNoUtf8",
                  "audit_supplier_name = M\xfcller\n",
                  "line 1: audit_supplier_name must be UTF-8 text without "
                  "control characters",
                  kDelivered}),
    [](const auto& info) { return std::string(info.param.name); });

// A data home like "daten #1" was written unquoted by the first start and
// read back as "daten" and a comment: the next start used another drive.
TEST(SettingsText, ReadsBackAsTheSameSettings) {
  // Each case holds something that plain writing would lose: a blank before #, blanks or a tab at
  // the ends, a leading quote, a line break, a leading #. The amounts must come back exactly, so
  // -0.005 may not be rounded to cents, nor written with an exponent, which cashAmount refuses.
  // All carry a full hash because the parser accepts no other.
  const app::Settings cases[] = {
      {"/a b/A", "|lp -o raw", 0, KB_HASH},
      {"/home/k/daten #1/kassabuch/A", "/home/k/daten #1/LPT1.prn", 7, KB_HASH},
      {" /lead", "trail\t", 1, KB_HASH},
      {"\"/q\"", "|lp \\ # x", 2, KB_HASH},
      {"/a\nb", "#start", 3, KB_HASH},
      {"/a", "/p", 0, KB_HASH, {}, 0, 1234.56},
      {"/a", "/p", 0, KB_HASH, {}, 0, -0.005},
  };
  for (const app::Settings& settings : cases) {
    SCOPED_TRACE(settings.driveA);
    // The defaults differ from the drives and printers above, so a line that the writer left out
    // would come back as "/d/A" or "/d/LPT1.prn" and fail the comparison.
    app::Outcome<app::ParsedSettings> parsed =
        app::parseSettings(app::settingsText(settings), kDelivered);
    ASSERT_TRUE(parsed.ok()) << parsed.status().message();
    EXPECT_EQ(settings, parsed->settings);
  }
  // Only the supplier texts that are set are written, quoted where needed.
  app::Settings supplied = withSupplier({"Kasse #1", "", " Wien "});
  supplied.passwordHash = KB_HASH;
  std::string suppliedText = app::settingsText(supplied);
  EXPECT_EQ(std::string::npos, suppliedText.find("audit_supplier_location"));
  app::Outcome<app::ParsedSettings> reread =
      app::parseSettings(suppliedText, kDelivered);
  ASSERT_TRUE(reread.ok()) << reread.status().message();
  EXPECT_EQ(supplied, reread->settings);

  // Two periods, one with a decimal rate, and a set year check that the whole list of rates is
  // written back and not just the first period.
  app::Settings dated = withRates("7 19 0; 2020-07-01 5.5 16 0");
  dated.booksYear = 2020;
  dated.passwordHash = KB_HASH;
  app::Outcome<app::ParsedSettings> parsed =
      app::parseSettings(app::settingsText(dated), kDelivered);
  ASSERT_TRUE(parsed.ok()) << parsed.status().message();
  EXPECT_EQ(dated, parsed->settings);
  // Plain paths stay unquoted, as people write them.
  EXPECT_NE(std::string::npos, app::settingsText({"/srv/k#1", "|lp", 0, ""})
                                   .find("drive_a = /srv/k#1\n"));
}

TEST(SettingsText, NewHashReplacesOldKeepingEveryOtherLine) {
  // The first password_hash line is replaced where it stands and any later one is dropped, even if
  // it is indented or has no blanks around the equals sign. Otherwise the old hash would remain in
  // the file beside the new one. The hash itself is not checked at this level, so "NEW" will do.
  EXPECT_EQ("# mine\ndrive_a = /a\npassword_hash = NEW\nprinter = /p\n",
            app::withPasswordHash("# mine\ndrive_a = /a\n"
                                  "password_hash = OLD\nprinter = /p\n"
                                  " password_hash=OLDER\n",
                                  "NEW"));
  // Without a hash line the new one goes at the end. The text lacks its final newline, which has
  // to be added first, or both settings would share a line.
  EXPECT_EQ("drive_a = /a\npassword_hash = NEW\n",
            app::withPasswordHash("drive_a = /a", "NEW"));
}

// The amounts opening_cash and --opening take: the value journal entry
// gives an amount, but only for a text that is an amount and nothing
// else, so "15OO" or "1.234,56" is refused rather than read as 15 or
// taken for no value.
TEST(CashAmount, WholeTextIsAnAmountOrNothing) {
  struct Case {
    const char* text;
    // An empty optional means that the text is refused, which keeps "0", a real amount, apart from
    // no amount.
    std::optional<double> value;
  };
  // One sign, digits, and at most one comma or point with digits on both sides are taken. So
  // "+0,5" is 0.5, but "12," and ",5" are refused, as are a leading blank, an exponent and a
  // second separator.
  const Case cases[] = {
      {"1500", 1500},   {"1234.56", 1234.56}, {"1234,56", 1234.56},
      {"-80", -80},     {"+0,5", 0.5},        {"0", 0},
      {"1.234,56", {}}, {"15OO", {}},         {"", {}},
      {"12,", {}},      {",5", {}},           {"1e5", {}},
      {" 12", {}},      {"1.2.3", {}},        {"--1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<double> value = app::cashAmount(c.text);
    // This has to be an ASSERT: it ends the test when only one side has a value, so the comparison
    // below never reads an empty expected value.
    ASSERT_EQ(c.value.has_value(), value.has_value());
    if (value) {
      EXPECT_DOUBLE_EQ(*c.value, *value);
    }
  }
}

}  // namespace
