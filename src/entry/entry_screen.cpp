/*
 * Paints the text screen on which bookings are typed. drawEntryScreen builds it once in layers,
 * the frame first and the variable parts over it. writeTotals and writeLastEntry then refresh
 * their own rows while bookings are entered, without redrawing the rest. Nothing is kept between
 * calls: the figures and texts come in as arguments, the date and time from the console.
 */
#include "entry/entry_screen.h"

#include <array>
#include <string>

#include "base/cp437.h"
#include "base/number_text.h"
#include "entry/vat_legend.h"
#include "ui/screen_colours.h"

namespace entry {
using namespace base::literals;

namespace {

constexpr std::string_view kTitle = " J O U R N A L - E I N G A B E "_cp;

// Element i is written to row i + 1, so the order here is the order on the screen. The blank ninth
// line is the room writeTotals fills.
constexpr std::array<std::string_view, 10> kFrame = {
    "▌╔══════════════════════ J O U R N A L - E I N G A B E ══════════════════════╗▐"_cp,
    "▌║ Datum :                    E : Ende der Eingabe      Eingabezeit:         ║▐"_cp,
    "▌║    B e t r i e b s  -  A u s g a b e n                        U-Schlüssel ║▐"_cp,
    "▌║                                                 M O N A T        0 = frei ║▐"_cp,
    "▌║                                                                  1 = 10%  ║▐"_cp,
    "▌║                                                                  2 = 20%  ║▐"_cp,
    "▌║                                                                  3 = 32%  ║▐"_cp,
    "▌╠════ Einnahmen ═══════════════════ Ausgaben ═══════════════ Kassastand ════╣▐"_cp,
    "▌║                                                                           ║▐"_cp,
    "▌╚═══════════════════════════════════════════════════════════════════════════╝▐"_cp,
};

// Key k's line of the legend is in row kLegendRow + k; the frame's own
// text there is that of the delivered rates.
constexpr int kLegendRow = 4;
constexpr int kLegendColumn = 69;

constexpr std::string_view kNoCentres = " KEIN VERTEILER ANGELEGT "_cp;
// Blinking white on blue, so that a missing distribution is not missed.
constexpr screen::Color kNoCentresColor{31, 1};

struct Label {
  int row;
  int column;
  std::string_view text;
};

// kAllocationRow has no label here: askAllocationKey writes it, and only for an expenditure.
constexpr std::array kLabels = {
    Label{kDateRow, 1, "Datum"},
    Label{kReceiptRow, 1, "Beleg"},
    Label{kAmountRow, 1, "Betrag"},
    Label{kAmountRow, 46, "Umsatzsteuer"},
    Label{kVatKeyRow, 1, "Schlüssel "_cp},
    Label{kKindRow, 1, "E/A"},
    Label{kTextRow, 1, "Text"},
    Label{kAssignmentRow, 1, "Zuordnung (G/W)"},
    Label{kConfirmRow, 1, "Alles richtig (J/N)"},
};

constexpr std::string_view kLastEntryTitle =
    "                               LETZTE EINTRAGUNG ";
// The heading is 79 characters long, like the block, and the columns in writeLastEntry are matched
// to it: "U-SCHL." covers 34 to 40 and the VAT key stands at 36. Move one and the other has to
// follow.
constexpr std::string_view kLastEntryHeading =
    " DATUM    BELEG   B E T R A G    U-SCHL.  E/A        T E X T      G/W   "
    "A-SCHL.";

// Twelve characters with the closing blank, so a sum that fits, written at 62, ends in column 73,
// inside the frame's right border.
constexpr std::string_view kTotalsPicture = "########.## ";
constexpr int kTotalsRow = 9;
constexpr int kLastEntryRow = 14;
constexpr int kBlockWidth = 79;

// Four centres share a row, 11 columns apart, starting in row 4. Centre 6 goes to row 4 + 5 / 4 =
// 5, slot 1, column 15; centre 12 to row 6, slot 3, column 36. Sixteen centres fill rows 4 to 7; a
// seventeenth would land on the headings in row 8.
void drawCentreList(screen::Console &console,
                    const books::CostCentreTable &centres, int centreCount) {
  if (centreCount == 0) {
    ui::setColor(console, kNoCentresColor);
    console.writeAt(5, 25, kNoCentres);
    return;
  }
  ui::setColor(console, ui::kHighlightColor);
  for (int k = 1; k <= centreCount; ++k) {
    int row = 4 + (k - 1) / 4;
    int slot = (k - 1) % 4;
    // The last digit stays in column 5, 16, 27 or 38 and the short name
    // begins two columns after it, whether the number has one digit or two.
    int column = 4 + 11 * slot - (k >= 10 ? 1 : 0);
    console.writeAt(row, column,
                    base::numberItem(k) + centres.centre(k).shortName);
  }
}

// Key 0 is left out because its line in the frame does not depend on the rates. Bringing each line
// to kLegendWidth covers the frame's own text and cuts off anything longer.
void drawLegend(screen::Console &console, const books::KeyRates &rates) {
  for (int key = 1; key <= 3; ++key) {
    std::string line = legendLine(key, rates);
    line.resize(kLegendWidth, ' ');
    console.writeAt(kLegendRow + key, kLegendColumn, line);
  }
}

}  // namespace

void drawEntryTitle(screen::Console &console) {
  console.clearScreen();
  ui::setColor(console, ui::kTitleColor);
  console.writeAt(1, 24, kTitle);
  ui::setColor(console, ui::kTextColor);
}

// The frame has to come first, since its lines span the whole width and would wipe out whatever
// was already there. The legend follows before the colour changes and so appears in the frame's
// colour. The totals are left to writeTotals, which bookEntries calls before each booking.
void drawEntryScreen(screen::Console &console, std::string_view monthName,
                     const books::CostCentreTable &centres, int centreCount,
                     const books::KeyRates &rates) {
  console.clearScreen();
  ui::setColor(console, ui::kFrameColor);
  for (std::size_t i = 0; i < kFrame.size(); ++i) {
    console.writeLineAt(static_cast<int>(i) + 1, 1, kFrame[i]);
  }
  drawLegend(console, rates);
  ui::setColor(console, ui::kHighlightColor);
  console.writeAt(2, 12, console.currentDate());
  ui::setColor(console, ui::kTextColor);
  console.writeAt(6, 53, monthName);
  ui::setColor(console, ui::kHighlightColor);
  console.writeAt(2, 70, console.currentTime());
  drawCentreList(console, centres, centreCount);
  ui::setColor(console, ui::kTextColor);
  for (const Label &label : kLabels) {
    console.writeAt(label.row, label.column, label.text);
  }
}

void writeTotals(screen::Console &console, const books::RunningTotals &totals) {
  ui::setColor(console, ui::kTextColor);
  console.writeAt(kTotalsRow, 6,
                  base::formatPicture(totals.receipts, kTotalsPicture));
  console.writeAt(kTotalsRow, 36,
                  base::formatPicture(totals.expenditures, kTotalsPicture));
  console.writeAt(kTotalsRow, 62,
                  base::formatPicture(totals.balance(), kTotalsPicture));
}

// Must run while the draft still holds the booking: clearAfterStoring empties most of it.
// enterBooking therefore calls this before it looks at the confirmation.
void writeLastEntry(screen::Console &console, const ui::BookingDraft &draft) {
  struct Item {
    int column;
    // A reference into the draft, not a copy; the items live only as long as this call.
    const std::string &value;
  };
  const std::array<Item, 8> items = {{
      {1, draft.date},
      {12, draft.receipt},
      {21, draft.amountText},
      {36, draft.vatKey},
      {44, draft.kind},
      {51, draft.text},
      {68, draft.assignment},
      {76, draft.allocationKey},
  }};
  ui::setColor(console, ui::kTextColor);
  console.writeLineAt(11, 1, kLastEntryTitle);
  ui::setColor(console, ui::kHighlightColor);
  console.writeLineAt(12, 1, kLastEntryHeading);
  console.writeLineAt(13, 1, std::string(kBlockWidth, '-'));
  console.setCursor(kLastEntryRow, 1);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The room of an item reaches to the next one's column: the text gets 68 - 51 = 17 characters.
    // The last item has no successor and ends with the block, which gives the allocation key 80 -
    // 76 = 4.
    int next = i + 1 < items.size() ? items[i + 1].column : kBlockWidth + 1;
    console.tabTo(items[i].column);
    // A long answer is cut here rather than pushing the rest of the block
    // into the input rows below.
    console.writeText(
        std::string_view(items[i].value).substr(0, next - items[i].column));
  }
  console.tabTo(kBlockWidth + 1);
  ui::setColor(console, ui::kTextColor);
}

}  // namespace entry
