// The cost centres of the business, held for the whole run and kept on the
// diskette in three sequential files of code page 437 lines ending CR LF:
//   "A:AUFZÄHL"  one line: the count as a number item (" 5 ")
//   "A:AUFTEIL"  three heading lines per cost centre, centre by centre
//   "A:KURZ"     one short name per cost centre
// A cost centre is known only by its number 1 to 16, its place in the files.
// Each operation opens its file as file number kCentreFileNumber, reads or
// writes it whole and closes it; failures throw DeviceError (53 for a
// missing file, which the callers' error trap turns into "no cost centres").
// Entries a file does not cover keep their in-memory values. Readers never
// store beyond the 16 places, whatever the file holds. Every save is in
// the change log before it takes place.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/local_time.h"
#include "diskette/data_diskette.h"

namespace books {

inline constexpr int kMaxCentres = 16;
inline constexpr int kHeadingLines = 3;
inline constexpr std::size_t kMaxHeadingLength = 14;
inline constexpr std::size_t kMaxShortNameLength = 6;
inline constexpr int kCentreFileNumber = 2;

std::string_view countFileName();      // "A:AUFZÄHL"
std::string_view headingFileName();    // "A:AUFTEIL"
std::string_view shortNameFileName();  // "A:KURZ"

struct CostCentre {
  std::array<std::string, kHeadingLines> headingLine;
  std::string shortName;
};

class CostCentreTable {
 public:
  /// 0 to 16; cost centres 1 to centreCount exist.
  int centreCount = 0;

  /// Requires: 1 <= number <= 16.
  CostCentre& centre(int number) { return centres_[number - 1]; }
  const CostCentre& centre(int number) const { return centres_[number - 1]; }

  /// Reads the count from "A:AUFZÄHL". A file holding no number, or a count
  /// outside 0 to 16, throws DeviceError kDamagedCountFile and leaves the
  /// table as it was.
  void loadCount(diskette::DataDiskette& diskette);
  /// Reads 3 × centreCount heading lines; a shorter file leaves the rest.
  void loadHeadingsByCount(diskette::DataDiskette& diskette);
  /// Reads line triples to the end of the file (at most 16); centreCount
  /// becomes the number of triples read, an incomplete last triple counting.
  void loadHeadingsToEnd(diskette::DataDiskette& diskette);
  void loadShortNamesByCount(diskette::DataDiskette& diskette);
  /// Reads up to 16 lines; centres beyond the last line keep their names.
  void loadShortNamesToEnd(diskette::DataDiskette& diskette);

  /// The lines each file gets from the saves below, without the CR LF
  /// that writeTextLine adds: what the change log's digests are taken
  /// over, so that the digest and the file cannot differ.
  std::vector<std::string> countLines() const;
  std::vector<std::string> headingLines() const;
  std::vector<std::string> shortNameLines() const;

  // Each save first appends its entry to the change log (books::ChangeLog,
  // stamped `now`), on the disk before the new file takes its place.
  void saveCount(diskette::DataDiskette& diskette,
                 const base::LocalTime& now) const;
  void saveHeadings(diskette::DataDiskette& diskette,
                    const base::LocalTime& now) const;
  /// The count and the heading lines as one save (files 2 and 3, closed
  /// together): whenever the save is cut off, every reader, whether it
  /// goes by the count or reads the headings to their end, finds the old
  /// pair or the new one. One log entry names both.
  void saveCountAndHeadings(diskette::DataDiskette& diskette,
                            const base::LocalTime& now) const;
  void saveShortNames(diskette::DataDiskette& diskette,
                      const base::LocalTime& now) const;
  /// The log entry of saveShortNames alone, for a caller that writes
  /// "A:KURZ" itself from shortNameLines' lines; it must come before that
  /// file is closed.
  void logShortNames(diskette::DataDiskette& diskette,
                     const base::LocalTime& now) const;

 private:
  std::array<CostCentre, kMaxCentres> centres_;
};

}  // namespace books
