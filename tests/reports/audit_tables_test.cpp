/*
 * Checks the tables of an audit export and the XML index that describes them. Most tests hand
 * fixture data to one reports function and compare the table's text, which records() first cuts
 * into its CR LF records. Bookings are the exception: an AuditBookings object takes them one call
 * at a time, and finish() then gives the table. Booking texts are expected as Windows-1252 bytes,
 * the index as UTF-8.
 */
#include "reports/audit_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reports/audit_index.h"
#include "support/month_file.h"

namespace {

using namespace base::literals;

// Moves start past each CR LF, so it ends at data.size() just when the last record is terminated.
// "a\r\nb" gives {"a"} with start 3 against a size of 4, which fails the expectation; empty data
// gives no records and passes.
std::vector<std::string> records(const std::string& data) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t at; (at = data.find("\r\n", start)) != std::string::npos;
       start = at + 2) {
    out.push_back(data.substr(start, at - start));
  }
  EXPECT_EQ(start, data.size()) << "data does not end in CR LF";
  return out;
}

// Dereferences the parse result unchecked and drops the error text, so callers must pass rates
// that parse.
books::VatRates rates(const char* text) {
  std::string error;
  return *books::VatRates::parse(text, error);
}

TEST(AuditAmount, TwoDecimalsAfterAComma) {
  struct Case {
    double value;
    const char* text;
  };
  // Halves round away from zero, in decimal: the double nearest 0.015 lies just below it, so
  // rounding the binary value would give 0,01 instead of 0,02.
  for (Case c :
       {Case{0, "0,00"}, Case{0.1, "0,10"}, Case{-50, "-50,00"},
        Case{1234.5, "1234,50"}, Case{12.345, "12,35"}, Case{-0.005, "-0,01"},
        Case{0.015, "0,02"}, Case{123456789.99, "123456789,99"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, reports::auditAmount(c.value));
  }
}

TEST(AuditBookings, OneRecordPerBookingInWindows1252) {
  // March falls under the second period: key 2 shows 16,0 there and key 1 shows 5,0, while the
  // February booking still gets 7,0 for key 1.
  books::VatRates germany = rates("7 19 0; 2024-03-01 5 16 0");
  reports::AuditBookings bookings(2024, germany);
  std::vector<books::JournalRecord> march = fixture::marchBookings();
  // Record numbers start at 2, so march[5] is record 7 and stands in rows[5].
  for (std::size_t i = 0; i < march.size(); ++i) {
    bookings.booking(3, static_cast<long>(i) + 2, march[i]);
  }
  // February is booked before March's rates.
  bookings.booking(2, 2,
                   fixture::record({"29", "1", "Kasse", "E", 107, "1", 7}));
  reports::AuditTable table = bookings.finish();
  EXPECT_EQ("buchungen.txt", table.file);
  EXPECT_EQ(16u, table.columns.size());
  EXPECT_EQ("01.01.2024", table.validFrom);
  EXPECT_EQ("31.12.2024", table.validTo);
  EXPECT_TRUE(table.missing.empty()) << table.missing;
  std::vector<std::string> rows = records(table.data);
  ASSERT_EQ(9u, rows.size());
  EXPECT_EQ(9, table.records);
  // Umlauts are single Windows-1252 bytes; quotes inside a text doubled;
  // a date that names no day is the month's last; the allocation key and
  // the assignment lose their filling blanks.
  const std::vector<std::string> expected = {
      // \374 is the u umlaut.
      "3;2;0;28.03.2024;\"28.02.\";\"\374bern\";\"\374bertrag - Disk\";\"E\";"
      "1500,50;\"0\";0,0;0,00;\"*\";\"\";;",
      "3;3;0;01.03.2024;\"1\";\"12\";\"Kassa; \"\"Bar\"\"\";\"E\";119,99;\"2\";"
      "16,0;20,00;\"\";\"G\";;",
      "3;4;0;02.03.2024;\"02.03.\";\"A-7\";\"B\xFCromaterial\";\"A\";12,35;"
      "\"2\";16,0;2,06;\"1\";\"W\";;",
      "3;5;0;03.03.2024;\"3\";\"13\";\"Storno\";\"E\";-50,00;\"1\";5,0;-4,55;"
      "\"\";\"\";;",
  };
  // The date column takes only the day from the booking's text and the month from the call:
  // "28.02." booked in month 3 is 28.03.2024. The VAT column is not recomputed from the rate
  // beside it: 50,00 at 5 % would hold 2,38, but the row shows 4,55.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i], rows[i]);
  }
  EXPECT_EQ(
      "3;7;0;20.03.2024;\"20\";\"\";\"Porto h\xE4ndisch\";\"A\";7,50;"
      "\"\";0,0;1,23;\"*\";\"\";;",
      rows[5]);
  // Rows keep the order of the calls, so February, booked last, comes last.
  EXPECT_EQ(
      "2;2;0;29.02.2024;\"29\";\"1\";\"Kasse\";\"E\";107,00;\"1\";7,0;"
      "7,00;\"\";\"\";;",
      rows[8]);
}

TEST(AuditBookings, DeletedMonthNamesItsDeletionAndFolder) {
  books::VatRates delivered;
  reports::AuditBookings bookings(2024, delivered);
  reports::DeletedMonth may{7, "2024-06-01T09:30:00", 5, "2024-06-01_09-30-00",
                            ""};
  // The DeletedMonth puts its 7 in the third column, where other bookings have 0, and fills the
  // last two columns, which are empty otherwise. Of its time stamp only the day is shown.
  bookings.booking(5, 2, fixture::record({"3", "1", "Mai", "E", 1, "0", 0}),
                   &may);
  EXPECT_EQ(
      "5;2;7;03.05.2024;\"3\";\"1\";\"Mai\";\"E\";1,00;\"0\";0,0;0,00;\"\";"
      "\"\";01.06.2024;\"2024-06-01_09-30-00\"\r\n",
      bookings.finish().data);
}

TEST(AuditBookings, CharacterWindows1252LacksIsNamedOnce) {
  books::VatRates delivered;
  reports::AuditBookings bookings(2024, delivered);
  // Code page 437's box lines.
  bookings.booking(
      1, 2, fixture::record({"1", "\xC4\xC4", "Box \xB3\xB3", "E", 1, "0", 0}));
  reports::AuditTable table = bookings.finish();
  // Each character that cannot be written becomes one question mark, so the length of the text
  // stays the same.
  EXPECT_NE(std::string::npos, table.data.find("\"Box ??\""));
  EXPECT_NE(std::string::npos, table.data.find(";\"??\";"));
  // Four box characters in two different fields leave just two here, since a repeated one is not
  // added again.
  EXPECT_EQ("\u2500\u2502", table.missing);
}

TEST(AuditCostCentres, NumberHeadingsAndShortName) {
  reports::AuditTable table = reports::auditCostCentres(fixture::twoCentres());
  std::vector<std::string> rows = records(table.data);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("1", rows[0].substr(0, 1));
  EXPECT_EQ(5u, table.columns.size());
  // Four separators make five columns. Counting them this way works only while no quoted text of
  // the row holds a semicolon.
  EXPECT_EQ(4, std::count(rows[1].begin(), rows[1].end(), ';')) << rows[1];
  EXPECT_TRUE(table.columns[0].primaryKey);
}

TEST(AuditVatRates, EveryKeyOfEveryPeriodWithItsDays) {
  reports::AuditTable table =
      reports::auditVatRates(rates("7 19 0; 2020-07-01 5 16 0; 2021-01-01 "
                                   "7 19 0"));
  // A period ends the day before the next one starts, so 2020-07-01 gives 30.06.2020. The first
  // start and the last end are open and stay empty. Key 0 is added at 0,0 to each period, as the
  // text names only the rates of keys 1 to 3.
  const std::vector<std::string> expected = {
      "0;;30.06.2020;0,0",
      "1;;30.06.2020;7,0",
      "2;;30.06.2020;19,0",
      "3;;30.06.2020;0,0",
      "0;01.07.2020;31.12.2020;0,0",
      "1;01.07.2020;31.12.2020;5,0",
      "2;01.07.2020;31.12.2020;16,0",
      "3;01.07.2020;31.12.2020;0,0",
      "0;01.01.2021;;0,0",
      "1;01.01.2021;;7,0",
      "2;01.01.2021;;19,0",
      "3;01.01.2021;;0,0",
  };
  EXPECT_EQ(expected, records(table.data));
  EXPECT_EQ("0;;;0,0\r\n1;;;5,5\r\n2;;;7,0\r\n3;;;19,0\r\n",
            reports::auditVatRates(rates("5.5 7 19")).data);
}

// A log of a booking, a deletion of March in 2024, one of 2023 and a line
// cut short by a power cut.
std::vector<books::LogLine> sampleLog() {
  books::Digest file = books::sha256(std::string_view("MÄRZ"));
  std::vector<books::LogEntry> entries = {
      books::deleteEntry(3, 2024, "2024-12-31_10-00-00", file),
      books::deleteEntry(4, 2023, "-", file),
  };
  std::vector<books::LogLine> log;
  // The first entry has no predecessor and carries a digest of zeros, which the change log test
  // expects as 64 zeros.
  books::Digest previous{};
  long number = 0;
  for (books::LogEntry& entry : entries) {
    entry.number = ++number;
    entry.time = "2024-12-31T10:00:0" + std::to_string(number);
    entry.previous = previous;
    // Number, time and previous digest must be set before encoding, because the digest passed on
    // to the next entry is taken over the encoded text.
    std::string text = books::encodeEntry(entry);
    previous = books::entryDigest(text);
    log.push_back({text, books::parseEntry(text)});
  }
  // A line that does not parse is kept as raw text with no entry.
  log.push_back({"3 2024-12-31T1", std::nullopt});
  return log;
}

TEST(AuditChangeLog, EveryLineWithItsDigests) {
  std::vector<books::LogLine> log = sampleLog();
  reports::AuditTable table = reports::auditChangeLog(log);
  std::vector<std::string> rows = records(table.data);
  ASSERT_EQ(3u, rows.size());
  std::string zeros(64, '0');
  std::string digest = books::digestText(books::entryDigest(log[0].text));
  EXPECT_EQ(
      "1;1;31.12.2024;\"10:00:01\";\"delete\";\"month=03 year=2024 "
      "kept=2024-12-31_10-00-00 sha256=" +
          books::digestText(books::sha256(std::string_view("MÄRZ"))) + "\";\"" +
          zeros + "\";\"" + digest + "\"",
      rows[0]);
  // The second names the first's digest.
  EXPECT_NE(std::string::npos, rows[1].find(";\"" + digest + "\";"));
  // Without a parsed entry the date, time, action and previous digest stay empty, but the raw text
  // and its own digest are still shown.
  EXPECT_EQ("3;;;;;\"3 2024-12-31T1\";;\"" +
                books::digestText(books::entryDigest("3 2024-12-31T1")) + "\"",
            rows[2]);
}

TEST(AuditDeletedMonths, OnlyTheDeletionsOfTheYear) {
  // The pair {1, 17} belongs to the deletion numbered 1, and its 17 ends the row.
  reports::AuditTable table = reports::auditDeletedMonths(
      reports::deletedMonthsOf(sampleLog(), 2024), 2024, {{1, 17}});
  EXPECT_EQ(
      std::vector<std::string>{
          "1;3;31.12.2024;\"10:00:01\";\"2024-12-31_10-00-00\";\"" +
          books::digestText(books::sha256(std::string_view("MÄRZ"))) + "\";17"},
      records(table.data));
  // The year of the deleted books decides, not the day of the deletion: the second entry was
  // logged in December 2024 but counts for 2023.
  EXPECT_EQ(1u, reports::deletedMonthsOf(sampleLog(), 2023).size());
  EXPECT_EQ(0u, reports::deletedMonthsOf(sampleLog(), 2022).size());
}

TEST(AuditIndex, SupplierOnlyWithAllThreeAndTextsEscaped) {
  std::vector<reports::AuditTable> tables = {
      reports::auditVatRates(books::VatRates())};
  std::string xml = reports::auditIndexXml(
      tables, "Kassabuch 2024", {"M\xC3\xBCller & <Co>", "Wien", "UID"});
  EXPECT_NE(std::string::npos,
            xml.find("<DataSupplier>\n    <Name>M\xC3\xBCller &amp; &lt;Co&gt;"
                     "</Name>\n    <Location>Wien</Location>\n    "
                     "<Comment>UID</Comment>\n  </DataSupplier>\n  <Media>"));
  // One empty text of the three is enough to drop the whole supplier element.
  EXPECT_EQ(std::string::npos,
            reports::auditIndexXml(tables, "K", {"M", "Wien", ""})
                .find("DataSupplier"));
  // The rate's one decimal and the key's none.
  EXPECT_NE(std::string::npos,
            xml.find("<Numeric>\n            <Accuracy>1</Accuracy>"));
  EXPECT_NE(std::string::npos,
            xml.find("<Name>Schluessel</Name>\n          <Description>"
                     "Umsatzsteuer-Schl\xC3\xBCssel 0 bis 3</Description>\n"
                     "          <Numeric/>"));
}

}  // namespace
