// The DATEV batch as the export and year commands write it (the batch
// itself is reports/datev_batch.h). The bookings are read twice: first to
// tell on standard error what the batch changes or leaves out and to find
// a booking no batch can hold, before a byte is written; then to write the
// batch in pieces, so that a year is never held whole. A batch goes to a
// file or a pipe, never to a terminal (the commands refuse that first).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/report_access.h"
#include "app/settings.h"
#include "app/status.h"
#include "base/translation.h"
#include "books/month_journal.h"
#include "reports/datev_batch.h"

namespace app {

/// Tells the notices of `booking` as "kassabuch: PREFIX…" lines.
void tellDatevNotices(ReportContext& context, std::string_view prefix,
                      const reports::DatevBooking& booking);
/// Tells that the opening cash `openingCash` (the command's --opening, else
/// the setting) is not in a batch that begins with January; nothing when
/// there is none.
void tellOpeningCashLeftOut(ReportContext& context,
                            const reports::DatevPeriod& period,
                            double openingCash);
/// Tells that the keys have the delivered rates, which no German account
/// or BU key of DATEV computes; nothing when vat_rates names others.
void tellDeliveredRates(ReportContext& context);
/// "MÄRZ, " for the lines of a batch of several months; "" for a month's.
std::string datevPrefix(const reports::DatevPeriod& period, int month);

/// Writes the batch of `period` to `outputFile` ("" for the context's
/// output); `openingCash` is the cash brought into the year, told as left
/// out. `read(begin, each, first)` hands every booking of the period
/// to `each(month, record, booking)`, month by month, each month after
/// `begin(month)`, and returns the Status of reading; `first` is true in
/// the pass that tells, before the batch is written.
template <typename Read>
Status writeDatevBatch(ReportContext& context,
                       const reports::DatevPeriod& period,
                       const std::string& outputFile, double openingCash,
                       Read read) {
  const Settings& settings = context.settings;
  tellDeliveredRates(context);
  reports::DatevBatch batch(settings.datev, settings.vatRates, period);
  auto begin = [&batch](int month) { batch.beginMonth(month); };
  std::optional<std::string> refusal;
  Status checked = read(
      begin,
      [&](int month, long record, const books::JournalRecord& booking) {
        reports::DatevBooking lines = batch.booking(record, booking);
        tellDatevNotices(context, datevPrefix(period, month), lines);
        if (lines.refusal && !refusal) {
          refusal = datevPrefix(period, month) + *lines.refusal;
        }
      },
      true);
  if (!checked.ok()) return checked;
  if (refusal) {
    return noReport(base::fill(base::tr("no DATEV batch: {1}"), {*refusal}));
  }
  tellOpeningCashLeftOut(context, period, openingCash);

  ExportStream stream(context, outputFile);
  batch.appendHeader(stream.text(), context.now);
  Status written = read(
      begin,
      [&](int, long record, const books::JournalRecord& booking) {
        batch.append(stream.text(), batch.booking(record, booking));
        stream.pass();
      },
      false);
  if (!written.ok()) return written;
  return stream.finish();
}

}  // namespace app
