/*
 * Puts the messages that go with a DATEV batch on the context's error stream and makes the month
 * prefix for them; the batch's own bytes are not touched here. writeDatevBatch tells the delivered
 * rates first, then each booking's notices during its first pass, and the opening cash only once
 * that pass has ended without a refusal.
 */
#include "app/datev_export.h"

#include "base/cp437.h"
#include "base/translation.h"
#include "books/exact_decimal.h"
#include "reports/export_text.h"

namespace app {

void tellDatevNotices(ReportContext& context, std::string_view prefix,
                      const reports::DatevBooking& booking) {
  for (const std::string& notice : booking.notices) {
    context.err << "kassabuch: " << prefix << notice << '\n';
  }
}

void tellOpeningCashLeftOut(ReportContext& context,
                            const reports::DatevPeriod& period,
                            double openingCash) {
  // Any amount but zero is told, a negative one too; a batch from April (firstMonth 4) stays
  // silent.
  if (period.firstMonth != 1 || openingCash == 0) return;
  context.err << "kassabuch: "
              << base::fill(
                     base::tr("the opening cash of {1} is cash brought "
                              "forward into the year, not a booking; it is "
                              "not in the batch (DATEV carries the cash "
                              "account's balance forward)"),
                     {reports::withComma(books::exactAmount(openingCash))})
              << '\n';
}

void tellDeliveredRates(ReportContext& context) {
  if (!context.settings.vatRates.isDelivered()) return;
  context.err << "kassabuch: "
              << base::tr(
                     "the VAT keys have the delivered rates 10, 20 and "
                     "32 %, which DATEV's accounts and BU keys for "
                     "Germany do not compute; vat_rates sets the rates "
                     "(see the README)")
              << '\n';
}

// Months 3 to 3 give "", months 1 to 3 give "MÄRZ, " for month 3.
std::string datevPrefix(const reports::DatevPeriod& period, int month) {
  if (period.firstMonth == period.lastMonth) return {};
  return base::cp437ToUtf8(books::monthNameOf(month)) + ", ";
}

}  // namespace app
