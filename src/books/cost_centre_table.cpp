#include "books/cost_centre_table.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/cp437.h"
#include "base/device_error.h"
#include "base/number_text.h"
#include "books/change_log.h"

namespace books {
using namespace base::literals;

namespace {

constexpr int kFile = kCentreFileNumber;

// The texts of these files are one item a line: a comma or a quote is part
// of the text, so only the leading blanks go (as the old item reading
// dropped them).
std::string textItem(diskette::DataDiskette &diskette) {
  std::string line = diskette.readTextLine(kFile);
  line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
  return line;
}

// The count as written by saveCount, or any leading number of the first
// line (it ends at a blank, a comma or the line end); nullopt for a file
// without one. The line is read whole so that a file of blanks alone is
// "no number" rather than input past the end.
std::optional<double> countItem(diskette::DataDiskette &diskette) {
  if (diskette.atEnd(kFile)) return std::nullopt;
  std::string line = diskette.readTextLine(kFile);
  line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
  std::size_t digit = line.empty() || line[0] == '+' || line[0] == '-' ? 1 : 0;
  if (digit < line.size() && line[digit] == '.') ++digit;
  if (digit >= line.size() || line[digit] < '0' || line[digit] > '9') {
    return std::nullopt;
  }
  return base::numberValue(line);
}

// A count from outside the 16 places (a table member anybody may set)
// never reaches beyond them.
int placesOf(int count) { return std::clamp(count, 0, kMaxCentres); }

/// Opens `name` as output `fileNumber` and writes `lines`; the caller
/// closes it.
void writeLines(diskette::DataDiskette &diskette, int fileNumber,
                std::string_view name, const std::vector<std::string> &lines) {
  diskette.openSequential(fileNumber, 'O', name);
  for (const std::string &line : lines) {
    diskette.writeTextLine(fileNumber, line);
  }
}

// Saves `lines` as the file `name` alone, its change-log entry (file
// `key` with the new contents' digest) on the disk before the file is.
void saveLogged(diskette::DataDiskette &diskette, const base::LocalTime &now,
                const char *key, std::string_view name,
                const std::vector<std::string> &lines) {
  ChangeLog(diskette).append(now, centresEntry({{key, linesDigest(lines)}}));
  writeLines(diskette, kFile, name, lines);
  diskette.closeFile(kFile);
}

void throwDamagedCount(const char *why) {
  throw base::DeviceError(base::ErrorCode::kDamagedCountFile, why);
}

}  // namespace

std::string_view countFileName() { return "A:AUFZÄHL"_cp; }
std::string_view headingFileName() { return "A:AUFTEIL"; }
std::string_view shortNameFileName() { return "A:KURZ"; }

void CostCentreTable::loadCount(diskette::DataDiskette &diskette) {
  diskette.openSequential(kFile, 'I', countFileName());
  const std::optional<double> count = countItem(diskette);
  diskette.closeFile(kFile);
  if (!count) throwDamagedCount("count file holds no number");
  // Journal entry checks allocation keys against the count and the
  // distribution prints one column each: a fraction or a count beyond the
  // 16 places has no sensible reading.
  if (*count < 0 || *count > kMaxCentres || *count != std::floor(*count)) {
    throwDamagedCount("count outside 0 to 16");
  }
  centreCount = static_cast<int>(*count);
}

void CostCentreTable::loadHeadingsByCount(diskette::DataDiskette &diskette) {
  auto centres = centres_;
  diskette.openSequential(kFile, 'I', headingFileName());
  const int lines = placesOf(centreCount) * kHeadingLines;
  for (int line = 0; line < lines && !diskette.atEnd(kFile); ++line) {
    centres[line / kHeadingLines].headingLine[line % kHeadingLines] =
        textItem(diskette);
  }
  diskette.closeFile(kFile);
  centres_ = centres;
}

void CostCentreTable::loadHeadingsToEnd(diskette::DataDiskette &diskette) {
  auto centres = centres_;
  diskette.openSequential(kFile, 'I', headingFileName());
  int line = 0;
  for (; line < kMaxCentres * kHeadingLines && !diskette.atEnd(kFile); ++line) {
    centres[line / kHeadingLines].headingLine[line % kHeadingLines] =
        textItem(diskette);
  }
  diskette.closeFile(kFile);
  centres_ = centres;
  centreCount = (line + kHeadingLines - 1) / kHeadingLines;
}

void CostCentreTable::loadShortNamesByCount(diskette::DataDiskette &diskette) {
  auto centres = centres_;
  diskette.openSequential(kFile, 'I', shortNameFileName());
  const int lines = placesOf(centreCount);
  for (int line = 0; line < lines && !diskette.atEnd(kFile); ++line) {
    centres[line].shortName = textItem(diskette);
  }
  diskette.closeFile(kFile);
  centres_ = centres;
}

void CostCentreTable::loadShortNamesToEnd(diskette::DataDiskette &diskette) {
  auto centres = centres_;
  diskette.openSequential(kFile, 'I', shortNameFileName());
  for (int line = 0; line < kMaxCentres && !diskette.atEnd(kFile); ++line) {
    centres[line].shortName = textItem(diskette);
  }
  diskette.closeFile(kFile);
  centres_ = centres;
}

std::vector<std::string> CostCentreTable::countLines() const {
  return {base::numberItem(centreCount)};
}

std::vector<std::string> CostCentreTable::headingLines() const {
  std::vector<std::string> lines;
  for (int n = 1; n <= placesOf(centreCount); ++n) {
    for (const std::string &text : centre(n).headingLine) lines.push_back(text);
  }
  return lines;
}

std::vector<std::string> CostCentreTable::shortNameLines() const {
  std::vector<std::string> lines;
  for (int n = 1; n <= placesOf(centreCount); ++n) {
    lines.push_back(centre(n).shortName);
  }
  return lines;
}

void CostCentreTable::saveCount(diskette::DataDiskette &diskette,
                                const base::LocalTime &now) const {
  saveLogged(diskette, now, "count", countFileName(), countLines());
}

void CostCentreTable::saveHeadings(diskette::DataDiskette &diskette,
                                   const base::LocalTime &now) const {
  saveLogged(diskette, now, "headings", headingFileName(), headingLines());
}

void CostCentreTable::saveCountAndHeadings(diskette::DataDiskette &diskette,
                                           const base::LocalTime &now) const {
  constexpr int kHeadingFile = kFile + 1;
  const std::vector<std::string> count = countLines();
  const std::vector<std::string> headings = headingLines();
  ChangeLog(diskette).append(
      now, centresEntry({{"count", linesDigest(count)},
                         {"headings", linesDigest(headings)}}));
  writeLines(diskette, kHeadingFile, headingFileName(), headings);
  writeLines(diskette, kFile, countFileName(), count);
  diskette.closeTogether({kHeadingFile, kFile});
}

void CostCentreTable::saveShortNames(diskette::DataDiskette &diskette,
                                     const base::LocalTime &now) const {
  saveLogged(diskette, now, "shortnames", shortNameFileName(),
             shortNameLines());
}

void CostCentreTable::logShortNames(diskette::DataDiskette &diskette,
                                    const base::LocalTime &now) const {
  ChangeLog(diskette).append(
      now, centresEntry({{"shortnames", linesDigest(shortNameLines())}}));
}

}  // namespace books
