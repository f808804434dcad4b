// The note of a diskette change, kept beside the drive (DataDiskette::
// writeNote) while the month goes on on a fresh diskette: everything the
// change writes there, so that a change cut off by a kill or a power cut
// is finished by the next entry of the month. Its bytes are lines ending
// in LF:
//
//   kassabuch diskette change 2        the form and its version
//   3f5a...                             the digest of the change's entry in
//                                       the full diskette's log (64 hex)
//   4:M\x8ERZ                           the month name, code page 437
//   1000                                totalReceipts
//   450                                 totalExpenditures
//   6:28.03.                            the last booking's date
//   3                                   the cost-centre count N
//   then for each cost centre 1 to N: its three heading lines and its
//   short name, each as a text line.
//
// A text line is its length in bytes, ":" and the bytes as they are (a
// heading may hold any byte but the line end of its file); numbers are the
// shortest decimal that reads back as the same double. A note of version
// 1, written before the diskettes kept a change log, has no digest line
// and reads with none. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "books/change_log.h"
#include "books/cost_centre_table.h"
#include "books/vat.h"

namespace entry {

struct DisketteChangeNote {
  /// Code page 437 ("MÄRZ").
  std::string monthName;
  /// The month's totals; their difference is the carry-over booking.
  books::RunningTotals totals;
  /// The carry-over booking's date, as journal entry hands it over.
  std::string date;
  /// The count and cost centres 1 to count are what the change copies.
  books::CostCentreTable centres;
  /// The digest of the change's entry in the full diskette's log, which
  /// the fresh diskette's log takes over from; nullopt in a note of
  /// version 1 (encoded as such).
  std::optional<books::Digest> logDigest;
};

/// The note's name: one a month, so that two changes cut short in two
/// months are both finished ("diskette-change-03" for MÄRZ).
/// Requires: monthName is one of books::monthNameOf's.
std::string disketteChangeNoteName(std::string_view monthName);

std::string encodeDisketteChangeNote(const DisketteChangeNote& note);
/// nullopt for bytes that are not a whole note of this form.
std::optional<DisketteChangeNote> decodeDisketteChangeNote(
    std::string_view bytes);

}  // namespace entry
