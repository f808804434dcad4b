#include "app/datev_export.h"

#include "base/cp437.h"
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
  if (period.firstMonth != 1 || openingCash == 0) return;
  context.err << "kassabuch: the opening cash of "
              << reports::withComma(books::exactAmount(openingCash))
              << " is cash brought forward into the year, not a booking; "
                 "it is not in the batch (DATEV carries the cash account's "
                 "balance forward)\n";
}

void tellDeliveredRates(ReportContext& context) {
  if (!context.settings.vatRates.isDelivered()) return;
  context.err << "kassabuch: the VAT keys have the delivered rates 10, 20 "
                 "and 32 %, which DATEV's accounts and BU keys for Germany "
                 "do not compute; vat_rates sets the rates (see the "
                 "README)\n";
}

std::string datevPrefix(const reports::DatevPeriod& period, int month) {
  if (period.firstMonth == period.lastMonth) return {};
  return base::cp437ToUtf8(books::monthNameOf(month)) + ", ";
}

}  // namespace app
