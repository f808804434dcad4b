#include "books/cost_centre_table.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/cp437.h"
#include "base/device_error.h"
#include "base/number_text.h"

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

void CostCentreTable::saveCount(diskette::DataDiskette &diskette) const {
  diskette.openSequential(kFile, 'O', countFileName());
  diskette.writeTextLine(kFile, base::numberItem(centreCount));
  diskette.closeFile(kFile);
}

void CostCentreTable::saveHeadings(diskette::DataDiskette &diskette) const {
  diskette.openSequential(kFile, 'O', headingFileName());
  for (int n = 1; n <= placesOf(centreCount); ++n) {
    for (const std::string &text : centre(n).headingLine) {
      diskette.writeTextLine(kFile, text);
    }
  }
  diskette.closeFile(kFile);
}

void CostCentreTable::saveCountAndHeadings(
    diskette::DataDiskette &diskette) const {
  constexpr int kHeadingFile = kFile + 1;
  diskette.openSequential(kHeadingFile, 'O', headingFileName());
  for (int n = 1; n <= placesOf(centreCount); ++n) {
    for (const std::string &text : centre(n).headingLine) {
      diskette.writeTextLine(kHeadingFile, text);
    }
  }
  diskette.openSequential(kFile, 'O', countFileName());
  diskette.writeTextLine(kFile, base::numberItem(centreCount));
  diskette.closeTogether({kHeadingFile, kFile});
}

void CostCentreTable::saveShortNames(diskette::DataDiskette &diskette) const {
  diskette.openSequential(kFile, 'O', shortNameFileName());
  for (int n = 1; n <= placesOf(centreCount); ++n) {
    diskette.writeTextLine(kFile, centre(n).shortName);
  }
  diskette.closeFile(kFile);
}

}  // namespace books
