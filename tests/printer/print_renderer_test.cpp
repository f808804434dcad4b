#include "printer/print_renderer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/cp437.h"

namespace printer {
void PrintTo(const PrintRun& run, std::ostream* os) {
  *os << "{line " << run.line << ", x " << run.x
      << (run.condensed ? ", condensed" : "")
      << (run.doubleWidth ? ", double" : "") << ", \"" << run.text << "\"}";
}
}  // namespace printer

namespace {
using printer::PrintRun;
using printer::renderPrintStream;
using namespace base::literals;
using namespace std::string_literals;

constexpr bool kNormal = false;
constexpr bool kCondensed = true;
constexpr bool kSingle = false;
constexpr bool kDouble = true;

// The runs of a stream that fits on one sheet.
std::vector<PrintRun> runsOf(std::string_view bytes) {
  auto sheets = renderPrintStream(bytes);
  EXPECT_EQ(1u, sheets.size());
  return sheets.empty() ? std::vector<PrintRun>{} : sheets[0].runs;
}

TEST(PrintRenderer, PlacesTextByPitchAndBlanks) {
  // A condensed character is 7 units wide, a normal one 12, so condensed
  // column 10 starts at 63 and normal column 3 at 24.
  EXPECT_EQ((std::vector<PrintRun>{
                {1, 0, kNormal, kSingle, "Seite"},
                {1, 72, kNormal, kSingle, "12"},
                {2, 24, kNormal, kSingle, "ab"},
                {2, 48 + 9 * 7, kCondensed, kSingle, "Datum"},
                {3, 63, kCondensed, kSingle, "x"},
            }),
            runsOf("Seite 12\r\n  ab\x0F         Datum\r\n"
                   "         x"));
}

TEST(PrintRenderer, DoubleWidthLastsToTheLineFeed) {
  // The journal's page header: condensed, then byte 14 before the month
  // name; byte 15 after it does not end double width, the line end does.
  std::string header = "\x0F"s + "  fur  :" + "\x0E" + "M\x8ERZ" + "\x0F\r\n" +
                       "\x0E" + "  Ein\x14" + "X\r\n" + "Y";
  EXPECT_EQ((std::vector<PrintRun>{
                {1, 14, kCondensed, kSingle, "fur"},
                {1, 49, kCondensed, kSingle, ":"},
                {1, 56, kCondensed, kDouble, "M\x8ERZ"},
                {2, 28, kCondensed, kDouble, "Ein"},
                {2, 70, kCondensed, kSingle, "X"},
                {3, 0, kCondensed, kSingle, "Y"},
            }),
            runsOf(header));
}

TEST(PrintRenderer, CondensedOffAndCarriageReturnKeepTheirPlaces) {
  // A bare CR overprints the same line, and byte 18 goes back to 10 cpi.
  EXPECT_EQ((std::vector<PrintRun>{
                {1, 0, kCondensed, kSingle, "ab"},
                {1, 14, kNormal, kSingle, "c"},
                {1, 0, kNormal, kSingle, "__"},
            }),
            runsOf("\x0F"
                   "ab\x12"
                   "c\r__"));
}

TEST(PrintRenderer, LineFeedAfterLine72StartsTheNextSheet) {
  // The distribution's pages run 73 lines: each one starts a line lower on
  // its sheet than the one before.
  std::string stream;
  for (int line = 1; line <= 146; ++line) {
    stream += "L" + std::to_string(line) + "\r\n";
  }
  auto sheets = renderPrintStream(stream);
  ASSERT_EQ(3u, sheets.size());
  ASSERT_EQ(72u, sheets[0].runs.size());
  EXPECT_EQ((PrintRun{72, 0, kNormal, kSingle, "L72"}), sheets[0].runs.back());
  EXPECT_EQ((PrintRun{1, 0, kNormal, kSingle, "L73"}), sheets[1].runs.front());
  EXPECT_EQ((PrintRun{2, 0, kNormal, kSingle, "L146"}), sheets[2].runs.back());
}

TEST(PrintRenderer, FormFeedStartsASheetAndTrailingBlankSheetsAreDropped) {
  auto sheets = renderPrintStream("one\r\n\x0C\r\n  two\x0C\x0C three\x0C\r\n");
  ASSERT_EQ(4u, sheets.size());
  EXPECT_EQ((std::vector<PrintRun>{{1, 0, kNormal, kSingle, "one"}}),
            sheets[0].runs);
  EXPECT_EQ((std::vector<PrintRun>{{2, 24, kNormal, kSingle, "two"}}),
            sheets[1].runs);
  // The second form feed of the pair ejects a blank sheet; the form feed
  // returns the carriage, so " three" starts at its first blank.
  EXPECT_TRUE(sheets[2].runs.empty());
  EXPECT_EQ((std::vector<PrintRun>{{1, 12, kNormal, kSingle, "three"}}),
            sheets[3].runs);
  EXPECT_EQ(4u, renderPrintStream("a\x0C\x0C\x0C"
                                  "b")
                    .size());
}

TEST(PrintRenderer, StreamWithoutPrintableTextGivesNoSheet) {
  // The end of work's closing line, an empty job and one of blanks.
  for (std::string bytes :
       {"\x0E\r\n"s, ""s, "\x0F   \r\n\x0C\x1B[6w"s, "\x00\x07\x7F\x1B"s}) {
    SCOPED_TRACE(bytes);
    EXPECT_TRUE(renderPrintStream(bytes).empty());
  }
}

TEST(PrintRenderer, TextPastTheRightMarginGoesToTheNextLine) {
  auto normal = runsOf(std::string(81, 'n'));
  ASSERT_EQ(2u, normal.size());
  EXPECT_EQ(80u, normal[0].text.size());
  EXPECT_EQ((PrintRun{2, 0, kNormal, kSingle, "n"}), normal[1]);

  // 137 condensed characters fill the 8-inch line; the 135 columns of the
  // journal and the distribution fit.
  auto condensed = runsOf("\x0F" + std::string(138, 'c'));
  ASSERT_EQ(2u, condensed.size());
  EXPECT_EQ(137u, condensed[0].text.size());
  EXPECT_EQ(2, condensed[1].line);
}

struct EscapeCase {
  const char* name;
  std::string bytes;
  std::vector<PrintRun> runs;
};

class PrintRendererEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(PrintRendererEscape, SkipsTheSequenceAndKeepsTheText) {
  EXPECT_EQ(GetParam().runs, runsOf(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, PrintRendererEscape,
    testing::Values(EscapeCase{"DistributionClosing",
                               "ab\r\n\x1B[6w\x1B[6w\x1B[6w\x1B[6wc",
                               {{1, 0, kNormal, kSingle, "ab"},
                                {2, 0, kNormal, kSingle, "c"}}},
                    EscapeCase{"KnownParameterCount",
                               "\x1BW\x01"
                               "a\x1B$\x10\x00"
                               "b\x1B@c\x1B"
                               "C\x00\x0B"
                               "d"s,
                               {{1, 0, kNormal, kSingle, "abcd"}}},
                    EscapeCase{"UnknownCommandTakesOneByte",
                               "\x1B"
                               "Zab",
                               {{1, 0, kNormal, kSingle, "ab"}}},
                    EscapeCase{"CutOffByLineEnd",
                               "\x1BW\r\nx\x1B\r\ny",
                               {{2, 0, kNormal, kSingle, "x"},
                                {3, 0, kNormal, kSingle, "y"}}},
                    EscapeCase{"CutOffAtTheEnd",
                               "x\x1B[6",
                               {{1, 0, kNormal, kSingle, "x6"}}},
                    EscapeCase{"OverlongBracketSequenceIsText",
                               "\x1B[1234567890w",
                               {{1, 0, kNormal, kSingle, "1234567890w"}}},
                    EscapeCase{"BracketSequenceEndsAtAControlByte",
                               "\x1B[6\x0E"
                               "ab",
                               {{1, 0, kNormal, kSingle, "6"},
                                {1, 12, kNormal, kDouble, "ab"}}},
                    EscapeCase{"EscapeBeforeEscape",
                               "\x1B\x1B[6wq",
                               {{1, 0, kNormal, kSingle, "q"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
