#include "printer/pdf_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "printer/printer.h"
#include "support/memory_printer_sink.h"

namespace {
using namespace base::literals;

constexpr double kCondensedCellPoints = 72.0 * 7 / 120;
constexpr double kNormalCellPoints = 72.0 / 10;
constexpr double kLinePoints = 12;

bool haveTool(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1")
                         .c_str()) == 0;
}

std::string runTool(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, n);
  }
  pclose(pipe);
  return out;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A line as pdftotext shows it: each text from its column (counted in
// characters, not UTF-8 bytes), blanks between.
using LineTexts = std::vector<std::pair<int, std::string>>;

std::string layoutLine(const LineTexts& texts) {
  std::string line;
  int length = 0;
  for (const auto& [column, text] : texts) {
    for (; length < column - 1; ++length) line += ' ';
    line += text;
    for (unsigned char c : text) length += (c & 0xC0) != 0x80;
  }
  return line;
}

// Renders the sheets and reads them back with poppler: the text of each
// page in layout mode, one text column per printer cell of the given width
// (the crop starts at the left margin, so column 1 is the printer's), and
// from the word boxes the sheet line of each page's topmost text.
class PdfWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!printer::pdfSupported()) GTEST_SKIP() << "built without cairo";
    if (!haveTool("pdftotext")) GTEST_SKIP() << "pdftotext is missing";
  }
  void TearDown() override {
    if (!path_.empty()) unlink(path_.c_str());
  }

  void render(std::string_view stream, const printer::PdfInfo& info = {},
              printer::PdfPaper paper = printer::PdfPaper::kFanfold) {
    auto pdf =
        printer::writePdf(printer::renderPrintStream(stream), info, paper);
    ASSERT_TRUE(pdf.has_value());
    path_ = testing::TempDir() + "pdf_writer_test_" + std::to_string(getpid()) +
            ".pdf";
    std::ofstream(path_, std::ios::binary) << *pdf;
  }

  std::vector<std::vector<std::string>> layoutPages(double cellPoints) {
    std::string text =
        runTool("pdftotext -layout -fixed " + std::to_string(cellPoints) +
                " -x 18 -y 0 -W 594 -H 864 " + path_ + " -");
    auto pages = split(text, '\f');
    pages.pop_back();  // after the last page's form feed
    std::vector<std::vector<std::string>> result;
    for (const auto& page : pages) {
      auto lines = split(page, '\n');
      for (auto& line : lines) line = trimRight(line);
      while (!lines.empty() && lines.back().empty()) lines.pop_back();
      result.push_back(lines);
    }
    return result;
  }

  // What pdfinfo says for `key` ("Title"), blanks after the colon left out.
  std::string info(const std::string& key) {
    for (const auto& row : split(runTool("pdfinfo -isodates " + path_), '\n')) {
      if (row.starts_with(key + ":")) {
        return row.substr(row.find_first_not_of(' ', key.size() + 1));
      }
    }
    return "(no " + key + ")";
  }

  // The words of each page with their boxes, in points from the top left.
  struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;
  };
  std::vector<std::vector<Word>> pageWords() {
    std::vector<std::vector<Word>> pages;
    for (const auto& row :
         split(runTool("pdftotext -bbox " + path_ + " -"), '\n')) {
      Word w;
      char text[256];
      if (row.find("<page ") != std::string::npos) {
        pages.emplace_back();
      } else if (std::sscanf(row.c_str(),
                             " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" "
                             "yMax=\"%lf\">%255[^<]",
                             &w.xMin, &w.yMin, &w.xMax, &w.yMax, text) == 5 &&
                 !pages.empty()) {
        w.text = text;
        pages.back().push_back(w);
      }
    }
    return pages;
  }

  // Per page: its size in points and the sheet line of its topmost word
  // (0 on a blank page).
  struct PageBox {
    std::string size;
    int firstLine = 0;
  };
  std::vector<PageBox> pageBoxes() {
    std::vector<PageBox> pages;
    for (const auto& row :
         split(runTool("pdftotext -bbox " + path_ + " -"), '\n')) {
      double width, height, xMin, yMin, xMax, yMax;
      if (std::sscanf(row.c_str(), " <page width=\"%lf\" height=\"%lf\"",
                      &width, &height) == 2) {
        pages.push_back({std::to_string(std::lround(width)) + "x" +
                         std::to_string(std::lround(height))});
      } else if (std::sscanf(row.c_str(),
                             " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" "
                             "yMax=\"%lf\"",
                             &xMin, &yMin, &xMax, &yMax) == 4 &&
                 !pages.empty()) {
        int line = static_cast<int>((yMin + yMax) / 2 / kLinePoints) + 1;
        int& first = pages.back().firstLine;
        if (first == 0 || line < first) first = line;
      }
    }
    return pages;
  }

  // Compares one page with the expected texts by sheet line.
  void expectPage(const std::vector<std::string>& page, int firstLine,
                  const std::map<int, LineTexts>& expected) {
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected.begin()->first, firstLine);
    std::vector<std::string> want;
    for (const auto& [line, texts] : expected) {
      want.resize(line - expected.begin()->first);
      want.push_back(layoutLine(texts));
    }
    ASSERT_EQ(want.size(), page.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE("sheet line " + std::to_string(firstLine + i));
      EXPECT_EQ(want[i], page[i]);
    }
  }

  std::string path_;
};

TEST_F(PdfWriterTest, JournalSheetStandsInItsPrintColumns) {
  support::MemoryPrinterSink sink;
  printer::Printer p(sink);
  p.setPrinterWidth(135);
  p.printText("\x0F");
  for (int i = 0; i < 3; ++i) p.printLine();
  p.tabTo(40);
  p.printText(" K a s s a j o u r n a l  f ü r  :   "_cp);
  p.printText("\x0E");
  p.printText("MÄRZ"_cp);
  p.printText("\x0F");
  p.printLine();
  p.tabTo(115);
  p.printLine("Seite 12");
  p.printLine();
  p.printText("\x0E");
  p.tabTo(27);
  p.printText("Einnahmen");
  p.tabTo(45);
  p.printText("Ausgaben");
  p.printText("\x0F");
  p.printLine();
  p.printLine();
  p.printLine();
  const LineTexts titles = {{10, "Datum"},   {19, "Beleg"},    {26, "Text"},
                            {52, "MWSt"},    {65, "Entgeld"},  {87, "VST"},
                            {99, "Entgeld"}, {110, "U-Schl."}, {119, "Kenn."},
                            {125, "A-Schl."}};
  for (const auto& [column, title] : titles) {
    p.tabTo(column);
    p.printText(title);
  }
  p.printLine();
  p.tabTo(10);
  p.printLine(std::string(122, '-'));
  p.tabTo(10);
  p.printText("01.03.26");
  p.tabTo(19);
  p.printText("4711 ");
  p.tabTo(26);
  p.printText("Büromaterial   "_cp);
  p.tabTo(85);
  p.printText("19,--");
  p.tabTo(100);
  p.printText("119,--");
  p.tabTo(112);
  p.printText("1");
  p.tabTo(121);
  p.printText("G    ");
  p.tabTo(128);
  p.printLine("3 ");
  p.tabTo(55);
  p.printText("SALDO");
  p.tabTo(67);
  p.printLine("-119,--");
  p.printText("\x0C");
  p.printLine();
  p.flush();
  ASSERT_NO_FATAL_FAILURE(render(sink.bytes()));

  auto pages = layoutPages(kCondensedCellPoints);
  auto boxes = pageBoxes();
  // The closing form feed leaves no blank sheet behind.
  ASSERT_EQ(1u, pages.size());
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("612x864", boxes[0].size);
  // Double width doubles the condensed cell: the labels stand above their
  // column pairs at condensed columns 53 and 89.
  expectPage(pages[0], boxes[0].firstLine,
             {{4, {{41, "K a s s a j o u r n a l  f ü r  :"}, {77, "MÄRZ"}}},
              {5, {{115, "Seite 12"}}},
              {7, {{53, "Einnahmen"}, {89, "Ausgaben"}}},
              {10, titles},
              {11, {{10, std::string(122, '-')}}},
              {12,
               {{10, "01.03.26 4711"},
                {26, "Büromaterial"},
                {85, "19,--"},
                {100, "119,--"},
                {112, "1"},
                {121, "G"},
                {128, "3"}}},
              {13, {{55, "SALDO"}, {67, "-119,--"}}}});
}

TEST_F(PdfWriterTest, DistributionPagesOf73LinesDriftDownTheSheets) {
  support::MemoryPrinterSink sink;
  printer::Printer p(sink);
  p.setPrinterWidth(135);
  p.printText("\x0F");
  // A page of 73 lines, twice: 3 empty lines, the title in double width,
  // the headings, 58 bookings and the foot.
  auto page = [&p](int number) {
    for (int i = 0; i < 3; ++i) p.printLine();
    p.tabTo(3);
    p.printText("\x0E");
    p.printLine("Aufteilung für:  MÄRZ"_cp);
    p.tabTo(36);
    p.printLine("Seite    " + std::to_string(number));
    p.tabTo(3);
    p.printText("Beleg");
    p.tabTo(16);
    p.printText("Miete");
    p.tabTo(31);
    p.printLine("Strom");
    for (int c = 3; c <= 45; ++c) {
      p.tabTo(c);
      p.printText("-");
    }
    p.printLine();
    for (int r = 0; r < 58; ++r) {
      p.tabTo(4);
      p.printText("R" + std::to_string(100 + r));
      p.tabTo(r % 2 ? 35 : 20);
      p.printLine("12,50");
    }
    p.tabTo(3);
    p.printLine("ÜBERTRAG"_cp);
    for (int c = 3; c <= 45; ++c) {
      p.tabTo(c);
      p.printText("*");
    }
    for (int i = 0; i < 7; ++i) p.printLine();
  };
  page(5);
  page(6);
  p.printText("\x1B[6w\x1B[6w\x1B[6w\x1B[6w");
  ASSERT_NO_FATAL_FAILURE(render(sink.bytes()));

  auto pages = layoutPages(kCondensedCellPoints);
  auto boxes = pageBoxes();
  ASSERT_EQ(2u, pages.size());
  ASSERT_EQ(2u, boxes.size());
  const LineTexts kTitle = {{3, "Aufteilung"}, {25, "für:"}, {37, "MÄRZ"}};
  std::map<int, LineTexts> first = {
      // Each word of the double-width title two condensed cells a letter
      // further on.
      {4, kTitle},
      {5, {{36, "Seite    5"}}},
      {6, {{3, "Beleg"}, {16, "Miete"}, {31, "Strom"}}},
      {7, {{3, std::string(43, '-')}}},
      {66, {{3, "ÜBERTRAG"}}},
      {67, {{3, std::string(43, '*')}}}};
  for (int r = 0; r < 58; ++r) {
    first[8 + r] = {{4, "R" + std::to_string(100 + r)},
                    {r % 2 ? 35 : 20, "12,50"}};
  }
  expectPage(pages[0], boxes[0].firstLine, first);
  // Line 73 of the first page is the first line of the second sheet, so
  // the second page's title stands one line lower than the first's.
  EXPECT_EQ(5, boxes[1].firstLine);
  ASSERT_LE(2u, pages[1].size());
  EXPECT_EQ(layoutLine(kTitle), pages[1][0]);
  EXPECT_EQ(layoutLine({{36, "Seite    6"}}), pages[1][1]);
}

TEST_F(PdfWriterTest, FormFeedGivesTheNextPageAndCodePage437Shows) {
  std::string stream =
      "Kassenbuch \x8E\x99\x9A\x84\x94\x81\xE1\r\n\r\n"
      "  \xC9\xCD\xCD\xBB 1.234,56\x0C"
      "    zweites Blatt\r\n";
  ASSERT_NO_FATAL_FAILURE(render(stream));
  auto pages = layoutPages(kNormalCellPoints);
  auto boxes = pageBoxes();
  ASSERT_EQ(2u, pages.size());
  ASSERT_EQ(2u, boxes.size());
  expectPage(pages[0], boxes[0].firstLine,
             {{1, {{1, "Kassenbuch ÄÖÜäöüß"}}}, {3, {{3, "╔══╗ 1.234,56"}}}});
  expectPage(pages[1], boxes[1].firstLine, {{1, {{5, "zweites Blatt"}}}});
}

TEST_F(PdfWriterTest, DocumentNamesItsTitleCreatorAndDate) {
  ASSERT_NO_FATAL_FAILURE(
      render("Seite 1\r\n", {"Kassajournal MÄRZ", {2026, 3, 31, 18, 5, 12}}));
  EXPECT_EQ("Kassajournal MÄRZ", info("Title"));
  EXPECT_EQ(printer::pdfCreator(), info("Creator"));
  EXPECT_TRUE(printer::pdfCreator().starts_with("kassabuch "));
  EXPECT_TRUE(info("CreationDate").starts_with("2026-03-31T18:05:12"))
      << info("CreationDate");
}

// An office printer gets A4: the whole 12-inch sheet, its first and its
// 72nd line and both ends of the 8-inch line, on one page within the
// margins it can print, and the next sheet on the next page.
TEST_F(PdfWriterTest, A4PageHoldsTheWholeSheetWithinItsMargins) {
  std::string sheet = "\x0F" + std::string(136, 'L') + "R\r\n";
  for (int line = 2; line < 72; ++line) sheet += "\r\n";
  sheet += "unten\r\n";
  ASSERT_NO_FATAL_FAILURE(
      render(sheet + "zwei\r\n", {}, printer::PdfPaper::kA4));
  EXPECT_EQ("595.276 x 841.89 pts (A4)", info("Page size"));
  auto pages = pageWords();
  ASSERT_EQ(2u, pages.size());
  ASSERT_EQ(2u, pages[0].size());
  const Word& top = pages[0][0];
  const Word& bottom = pages[0][1];
  EXPECT_EQ("unten", bottom.text);
  EXPECT_EQ(137u, top.text.size());
  EXPECT_GE(top.xMin, printer::kA4MarginPoints + 0.9 * 18);
  EXPECT_LE(top.xMax, printer::kA4WidthPoints - printer::kA4MarginPoints);
  EXPECT_GE(top.yMin, printer::kA4MarginPoints);
  EXPECT_LE(bottom.yMax, printer::kA4HeightPoints - printer::kA4MarginPoints);
  // Line 72 stands 71 lines below line 1, at the page's scale.
  double scale = (printer::kA4WidthPoints - 2 * printer::kA4MarginPoints) / 612;
  EXPECT_NEAR(71 * kLinePoints * scale, bottom.yMin - top.yMin, 1);
  ASSERT_EQ(1u, pages[1].size());
  EXPECT_EQ("zwei", pages[1][0].text);
}

TEST(PdfWriter, NoSheetsGiveOneBlankPage) {
  if (!printer::pdfSupported()) GTEST_SKIP() << "built without cairo";
  auto pdf = printer::writePdf({}, {});
  ASSERT_TRUE(pdf.has_value());
  EXPECT_EQ("%PDF-", pdf->substr(0, 5));
  EXPECT_NE(std::string::npos, pdf->find("/Count 1"));
}

}  // namespace
