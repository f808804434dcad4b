/*
 * Checks the CSV text made from a month's bookings, row by row and down to quoting and line ends.
 * The fixture bookings go through exportCsv(), lines() cuts the text at each CR LF, and the rows
 * are compared with literal ones. Amounts are expected unrounded with a decimal comma, so 12.345
 * less 2.06 VAT shows a net of 10,285.
 */
#include "reports/month_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/format_amount.h"
#include "support/month_file.h"

namespace {

using namespace base::literals;

reports::MonthBookings march(int year = 2024) {
  return {3, year, fixture::marchBookings()};
}

// Splits text at each end and drops the end itself: "a\r\nb\r\n" gives "a" and "b". Text after the
// last end is not returned but fails the test, and empty text gives no lines.
std::vector<std::string> lines(const std::string& text, std::string_view end) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(end, start)) != std::string::npos;
       start = at + end.size()) {
    out.push_back(text.substr(start, at - start));
  }
  EXPECT_EQ(start, text.size()) << "text does not end in a line end";
  return out;
}

TEST(MonthExportCsv, OneRowPerBookingFieldByField) {
  auto csv = reports::exportCsv(march(), fixture::twoCentres());
  EXPECT_TRUE(csv.warnings.empty());
  auto rows = lines(csv.text, "\r\n");
  // The typed "28.02." of the carry-over is booked in the file's month.
  const std::vector<std::string> expected = {
      "Satz;Datum;Buchungsdatum;Beleg;Text;Art;Betrag;USt-Schlüssel;"
      "USt-Betrag;Netto;Zuordnung;Kostenstelle;Kurzname",
      "2;28.02.;2024-03-28;übern;übertrag - Disk;E;1500,5;0;0;1500,5;;;",
      "3;1;2024-03-01;12;\"Kassa; \"\"Bar\"\"\";E;119,99;2;20;99,99;G;;",
      "4;02.03.;2024-03-02;A-7;Büromaterial;A;12,345;2;2,06;10,285;W;1;BÜRO",
      "5;3;2024-03-03;13;Storno;E;-50;1;-4,55;-45,45;;;",
      "6;15.03.;2024-03-15;99999;Miete;A;1000;3;242,42;757,58;;2;Miete",
      "7;20;2024-03-20;;Porto händisch;A;7,5;;1,23;6,27;;;",
      "8;31;2024-03-31;14;Ware;E;110;1;10;100;;;",
      "9;31;2024-03-31;15;Tageslosung;E;0,1;0;0;0,1;;;",
  };
  ASSERT_EQ(expected.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(expected[i], rows[i]) << "row " << i;
  }
}

TEST(MonthExportCsv, QuotesLineBreaksAndKeepsLeadingBlanks) {
  auto booking = fixture::record({" 5", "1", "a\nb", "A", 1, "0", 0, "7"});
  // The 40 is the record number of the first booking, so the row starts with 40 although the month
  // holds a single booking.
  reports::MonthBookings month{3, 2024, {booking}, 40};
  auto rows =
      lines(reports::exportCsv(month, fixture::twoCentres()).text, "\r\n");
  ASSERT_EQ(2u, rows.size());
  // A line feed in a text field shows as its PC screen glyph (◙), so no
  // row ever breaks; the cost centre above the count has no short name.
  EXPECT_EQ("40; 5;2024-03-05;1;a◙b;A;1;0;0;1;;7;", rows[1]);
  EXPECT_EQ("\"a\r\nb\"", reports::csvField("a\r\nb"));
}

}  // namespace
