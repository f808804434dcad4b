// The printed distribution of a month's business expenses: every booking
// of the month journal as one line with its receipt number, each
// expenditure's whole amount in the column of its cost centre, carry-overs
// at every page break and the totals at the end. Up to eight cost centres
// stand side by side; cost centres 9 to 16 follow as a second block of
// pages. The printer gets condensed lines of up to 135 columns (columns
// count from 1); no form feed is sent.
//
// A booking counts for a cost centre only when it is not a receipt and its
// allocation key reads as a whole number 1 to 16 within the block (1 to 8,
// or 9 to 16); any other booking prints its receipt number alone. Numbers
// above centreCount but within the block print at their place and add to
// no printed total.
#pragma once

#include <string>
#include <string_view>

#include "ui/run_state.h"

namespace printouts {

/// Where a block's page header and rules go.
struct DistributionLayout {
  std::string title;  // code page 437
  int titleColumn = 3;
  /// The last column of the rules and of the page number.
  int width = 0;
};

/// The layout for a block of `centresInBlock` (1 to 8) cost centres.
DistributionLayout distributionLayout(int centresInBlock,
                                      std::string_view monthName);

enum class DistributionOutcome { kPrinted, kNoBookings };

/// Prints the distribution of `monthName` with both blocks starting at page
/// `firstPage`, then the closing line end and four ESC "[6w"; the print job
/// is named "Verteiler der Betriebsausgaben <month>". The month
/// file is opened read only (a missing one has no bookings); a month
/// without bookings prints nothing and says so. All files are closed on
/// return. Failures throw DeviceError.
/// Requires: state.centres holds the count and headings (loadCount,
/// loadHeadingsByCount); startCondensedPrint (condensed_print.h) in the
/// same job.
DistributionOutcome printDistributionJob(ui::RunState &state,
                                         std::string_view monthName,
                                         double firstPage);

}  // namespace printouts
