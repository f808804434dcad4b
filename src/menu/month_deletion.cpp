#include "menu/month_deletion.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "books/change_log.h"
#include "books/cost_centre_table.h"
#include "books/month_journal.h"
#include "ui/month_prompt.h"
#include "ui/screen_colours.h"

namespace menu {
using namespace base::literals;

namespace {

constexpr std::string_view kTitle = " L Ö S C H E N  D E R  D A T E I "_cp;
constexpr std::string_view kWarning = "W A R N U N G";
constexpr std::string_view kQuestion =
    " Wollen Sie die Datei wirklich löschen ? (JA/NEIN) "_cp;
// Only this answer deletes: the question asks for the whole word, so a
// quick "J" or "ja" does not destroy a month.
constexpr std::string_view kDeleteAnswer = "JA";

// Blinking yellow on black, so that the warning stands out of its red box.
constexpr screen::Color kWarningColor{30, 0};

constexpr int kBoxColumn = 17;
constexpr int kBoxFirstRow = 9;
constexpr std::array<std::string_view, 6> kWarningBox = {
    "▌╔════════════════════════════════════════╗▐"_cp,
    "▌║                                        ║▐"_cp,
    "▌║     SIE ZERSTÖREN ALLE DATEN DES       ║▐"_cp,
    "▌║    K A S S E N - J O U R N A L E S     ║▐"_cp,
    "▌║           im Monat                     ║▐"_cp,
    "▌╚════════════════════════════════════════╝▐"_cp,
};

void drawTitle(screen::Console &console) {
  console.clearScreen();
  ui::setColor(console, ui::kHighlightColor);
  console.writeLineAt(4, 23, kTitle);
  ui::setColor(console, ui::kTextColor);
}

void drawWarning(ui::RunState &state) {
  screen::Console &console = state.console;
  ui::setColor(console, ui::kFrameColor);
  for (std::size_t i = 0; i < kWarningBox.size(); ++i) {
    console.writeLineAt(kBoxFirstRow + static_cast<int>(i), kBoxColumn,
                        kWarningBox[i]);
  }
  ui::setColor(console, kWarningColor);
  console.writeLineAt(10, 32, kWarning);
  ui::setColor(console, ui::kHighlightColor);
  console.writeLineAt(13, 42, state.monthName);
  ui::setColor(console, ui::kTextColor);
}

/// The folder is made first so that the entry names the one the deletion
/// then keeps the file in ("-" on a drive that keeps nothing).
void logDeletion(ui::RunState &state, const books::Digest &digest) {
  const std::string folder = state.diskette.prepareKeptFolder();
  books::ChangeLog(state.diskette)
      .append(state.console.backend().now(),
              books::deleteEntry(books::monthNumberOf(state.monthName),
                                 state.booksYear, folder, digest));
}

}  // namespace

void deleteMonth(ui::RunState &state) {
  screen::Console &console = state.console;
  drawTitle(console);
  if (!ui::askMonth(state)) return;
  drawWarning(state);
  console.setCursor(19, 14);
  if (console.readLine(kQuestion) != kDeleteAnswer) return;
  state.errorContext = ui::ErrorContext::kMonthDeletion;
  const std::string fileName = books::journalFileName(state.monthName);
  // A missing file logs nothing: the deletion below fails with 53 as it
  // always did.
  if (std::optional<books::Digest> digest =
          books::fileDigest(state.diskette, fileName)) {
    logDeletion(state, *digest);
  }
  // Kept with the cost-centre files of the day, which its distribution
  // needs, so a month deleted by mistake or needed later comes back whole.
  state.diskette.deleteKeeping(
      fileName, {books::countFileName(), books::headingFileName(),
                 books::shortNameFileName()});
}

}  // namespace menu
