// The reader must refuse what DATEV refuses, or the batches that pass it
// prove nothing: each case spoils one thing of a sound batch.
#include "support/extf_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/datev_fixture.h"
#include "support/month_file.h"

namespace {

// Two bookings of March 2026, a receipt of 119 with 19 VAT and an expense of 107 with 7. The
// spoiling cases search for literal bytes such as 119,00; and ;1503; so a value changed here must
// be changed there too.
std::string soundBatch() {
  return fixture::monthBatch(
             {fixture::record({"15", "12", "Losung", "E", 119, "2", 19}),
              fixture::record({"16", "13", "Ware", "A", 107, "1", 7, " 1"})},
             3, 2026, fixture::germanSettings(), fixture::germanRates())
      .bytes;
}

// Changes the first occurrence alone. A pattern that is missing fails the test and the text comes
// back as it was, so a case that no longer fits the batch is noticed instead of testing nothing.
std::string replaced(std::string text, const std::string& from,
                     const std::string& to) {
  std::size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// One way to spoil a batch; the function gets its own copy of the bytes and returns the changed
// ones.
struct Spoilt {
  const char* name;
  std::function<std::string(std::string)> spoil;
  /// Part of the fault the reader must name.
  const char* fault;
};

TEST(ExtfReader, SoundBatchHasNoFaultAndItsBookings) {
  extf::Batch batch = extf::read(soundBatch());
  EXPECT_EQ("", extf::faultText(batch));
  EXPECT_EQ(29098, batch.consultant());
  EXPECT_EQ(55003, batch.client());
  EXPECT_EQ(20260301, batch.dateFrom());
  EXPECT_EQ(20260331, batch.dateTo());
  // Stops here on any other count, since the lines below index the second booking.
  ASSERT_EQ(2u, batch.bookings.size());
  // The expense of 107 is read back in whole cents: 107 * 100 = 10700.
  EXPECT_EQ(10700, batch.bookings[1].cents);
  EXPECT_EQ('H', batch.bookings[1].side);
}

TEST(ExtfReader, NamesEachDepartureFromTheDescription) {
  // The patterns are bytes of the finished file. The umlaut case swaps the single byte C4 for the
  // two UTF-8 bytes of the same letter; a fiscal year moved to 2025 leaves March 2026 outside it;
  // 1504 is 15 April in a batch for March. Dropping one separator loses one field, hence 124
  // instead of 125.
  const Spoilt cases[] = {
      {"line ends in LF",
       [](std::string b) { return replaced(b, "\r\n", "\n"); },
       "a line end that is not CR LF"},
      {"no line end at the end",
       [](std::string b) { return b.substr(0, b.size() - 2); },
       "the last line does not end in CR LF"},
      {"byte-order mark", [](std::string b) { return "\xEF\xBB\xBF" + b; },
       "byte-order mark"},
      {"UTF-8 umlaut",
       [](std::string b) { return replaced(b, "M\xC4RZ", "MÄRZ"); },
       "UTF-8, not Windows-1252"},
      {"header version",
       [](std::string b) { return replaced(b, ";700;", ";510;"); },
       "field 2: the header version"},
      {"consultant number",
       [](std::string b) { return replaced(b, ";29098;", ";999;"); },
       "field 11"},
      {"period outside the fiscal year",
       [](std::string b) { return replaced(b, ";20260101;", ";20250101;"); },
       "not within the fiscal year"},
      {"header field missing",
       [](std::string b) { return replaced(b, ";\"\";\"\"\r\n", ";\"\"\r\n"); },
       "the header has 30 fields"},
      {"heading spelt otherwise",
       [](std::string b) { return replaced(b, "Belegfeld 1;", "Beleg 1;"); },
       "the heading \"Beleg 1\""},
      {"booking field missing",
       [](std::string b) { return replaced(b, ";;\r\n", ";\r\n"); },
       "has 124 fields, not 125"},
      {"amount with a point",
       [](std::string b) { return replaced(b, "119,00;", "119.00;"); },
       "is no amount with a decimal comma"},
      {"negative amount",
       [](std::string b) { return replaced(b, "119,00;", "-119,00;"); },
       "is no amount"},
      {"amount of 0",
       [](std::string b) { return replaced(b, "119,00;", "0,00;"); },
       "field 1 (Umsatz (ohne Soll/Haben-Kz)): is 0"},
      {"side other than S or H",
       [](std::string b) { return replaced(b, "\"S\"", "\"X\""); },
       "is neither S nor H"},
      {"text without quotes",
       [](std::string b) { return replaced(b, "\"Losung\"", "Losung"); },
       "is text without quotes"},
      {"quote not doubled",
       [](std::string b) { return replaced(b, "\"Losung\"", "\"Lo\"sung\""); },
       "text after a closing quote"},
      {"account longer than the length allows",
       [](std::string b) { return replaced(b, ";8400;", ";8400000;"); },
       "is no account of at most 5 digits"},
      {"BU key of letters",
       [](std::string b) { return replaced(b, "\"8\"", "\"V8\""); },
       "is no BU key"},
      {"date outside the period",
       [](std::string b) { return replaced(b, ";1503;", ";1504;"); },
       "is no day of the period"},
      {"Belegfeld 1 with a blank",
       [](std::string b) { return replaced(b, "\"12\"", "\"1 2\""); },
       "has characters Belegfeld 1 does not take"},
      {"control byte in a text",
       [](std::string b) { return replaced(b, "Losung", "Lo\tsung"); },
       "the control byte 9"},
      {"text too long",
       [](std::string b) {
         // 61 characters, one more than the 60 the fault names.
         return replaced(b, "\"Losung\"", "\"" + std::string(61, 'x') + "\"");
       },
       "is longer than 60 characters"},
  };
  for (const Spoilt& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case spoils a fresh batch, so no fault carries over into the next.
    std::string faults = extf::faultText(extf::read(c.spoil(soundBatch())));
    // The fault is looked for anywhere in the text, so a case may raise further faults beside the
    // one it names.
    EXPECT_NE(std::string::npos, faults.find(c.fault)) << faults;
  }
}

}  // namespace
