// Any bytes as the three cost-centre files, read by every reader: the count
// may be refused (kDamagedCountFile) but no reader crashes, goes beyond the
// 16 places or changes a file, and whatever was loaded saves and loads
// back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/device_error.h"
#include "base/local_time.h"
#include "books/cost_centre_table.h"
#include "support/memory_diskette.h"

namespace {

// The saves stamp their log entries with this time.
constexpr base::LocalTime kNow{2026, 3, 28, 17, 5, 9};

using books::CostCentreTable;

void check(bool condition) {
  if (!condition) std::abort();
}

void checkCount(const CostCentreTable &table) {
  check(table.centreCount >= 0 && table.centreCount <= 16);
}

bool sameTexts(const CostCentreTable &a, const CostCentreTable &b) {
  for (int n = 1; n <= a.centreCount; ++n) {
    if (a.centre(n).headingLine != b.centre(n).headingLine ||
        a.centre(n).shortName != b.centre(n).shortName) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The input holds the three files one after the other, split at the first
// two 0xFF bytes (a byte no code page 437 text of these files needs).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  const std::size_t first = input.find('\xFF');
  const std::size_t second =
      first == std::string::npos ? first : input.find('\xFF', first + 1);
  const std::string count = input.substr(0, first);
  const std::string headings =
      first == std::string::npos ? ""
                                 : input.substr(first + 1, second - first - 1);
  const std::string names =
      second == std::string::npos ? "" : input.substr(second + 1);

  support::MemoryDiskette diskette;
  diskette.files["AUFZ\x8EHL"] = count;
  diskette.files["AUFTEIL"] = headings;
  diskette.files["KURZ"] = names;

  CostCentreTable table;
  try {
    table.loadCount(diskette);
  } catch (const base::DeviceError &error) {
    check(error.code() == base::ErrorCode::kDamagedCountFile);
    check(table.centreCount == 0);
  }
  checkCount(table);
  table.loadHeadingsByCount(diskette);
  table.loadShortNamesByCount(diskette);
  checkCount(table);
  table.loadHeadingsToEnd(diskette);
  checkCount(table);
  table.loadShortNamesToEnd(diskette);
  checkCount(table);
  check(diskette.openFileCount() == 0);
  check(diskette.files["AUFZ\x8EHL"] == count &&
        diskette.files["AUFTEIL"] == headings &&
        diskette.files["KURZ"] == names);

  // What was read loads back unchanged after a save.
  support::MemoryDiskette fresh;
  table.saveCount(fresh, kNow);
  table.saveHeadings(fresh, kNow);
  table.saveShortNames(fresh, kNow);
  CostCentreTable back;
  back.loadCount(fresh);
  check(back.centreCount == table.centreCount);
  back.loadHeadingsByCount(fresh);
  back.loadShortNamesByCount(fresh);
  check(sameTexts(table, back));
  back.loadHeadingsToEnd(fresh);
  check(back.centreCount == table.centreCount);
  return 0;
}
