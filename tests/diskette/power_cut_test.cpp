// The cost-centre save and the deletion of a month, recorded on the fault
// host and cut at every step: after each cut, under each set of rules,
// what the program had reported as done is there, and every reader finds
// each file old or new.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/device_error.h"
#include "base/local_time.h"
#include "books/cost_centre_table.h"
#include "books/month_journal.h"
#include "diskette/host_diskette.h"
#include "support/fault_host_calls.h"
#include "support/power_cut_check.h"
#include "support/temp_directory.h"

namespace {

// The saves stamp their log entries with this time.
constexpr base::LocalTime kNow{2026, 3, 28, 17, 5, 9};
namespace fs = std::filesystem;
using namespace base::literals;
using support::fileAt;
using support::PowerLoss;

// What the readers of the cost centres make of a drive: the count with the
// headings it covers (entry, distribution), the headings to the file's end
// (setup) and the short names.
struct CentreView {
  int count = -1;  // -1: no count file
  std::vector<std::string> headingsByCount;
  int countToEnd = -1;  // -1: no heading file
  std::vector<std::string> shortNames;
  std::string refused;  // a reader's DeviceError, if one threw

  bool samePair(const CentreView& other) const {
    return count == other.count && headingsByCount == other.headingsByCount;
  }
};

std::vector<std::string> headingsOf(const books::CostCentreTable& table,
                                    int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) {
    for (const std::string& line : table.centre(n).headingLine) {
      lines.push_back(line);
    }
  }
  return lines;
}

CentreView viewOf(const fs::path& drive) {
  diskette::HostDiskette disk(drive.string());
  CentreView view;
  try {
    if (fs::exists(drive / "AUFZÄHL")) {
      books::CostCentreTable byCount;
      byCount.loadCount(disk);
      view.count = byCount.centreCount;
      if (fs::exists(drive / "AUFTEIL")) byCount.loadHeadingsByCount(disk);
      view.headingsByCount = headingsOf(byCount, view.count);
    }
    if (fs::exists(drive / "AUFTEIL")) {
      books::CostCentreTable toEnd;
      toEnd.loadHeadingsToEnd(disk);
      view.countToEnd = toEnd.centreCount;
    }
    if (fs::exists(drive / "KURZ")) {
      books::CostCentreTable names;
      names.loadShortNamesToEnd(disk);
      for (int n = 1; n <= books::kMaxCentres; ++n) {
        view.shortNames.push_back(names.centre(n).shortName);
      }
    }
  } catch (const base::DeviceError& error) {
    view.refused = error.what();
  }
  return view;
}

// Two cost centres become three: the count and headings saved together,
// then the short names, as the setup saves them.
class CostCentreSavePowerCut : public testing::Test {
 protected:
  void SetUp() override {
    root_.put("AUFZÄHL", " 2 \r\n");
    root_.put("AUFTEIL",
              std::string("Büro\r\nMiete\r\n\r\nAuto\r\nBenzin\r\n\r\n"_cp));
    root_.put("KURZ", std::string("BÜRO\r\nAUTO\r\n"_cp));
    old_ = viewOf(root_.path());
    host_ = std::make_unique<support::FaultHostCalls>(root_.path());
    diskette::HostDiskette disk(root_.string(), *host_);
    books::CostCentreTable table;
    table.loadCount(disk);
    table.loadHeadingsByCount(disk);
    table.loadShortNamesByCount(disk);
    table.centreCount = 3;
    table.centre(3).headingLine = {"Lager", "Regale", ""};
    table.centre(3).shortName = "LAGER";
    table.saveCountAndHeadings(disk, kNow);
    host_->confirm("pair");
    table.saveShortNames(disk, kNow);
    host_->confirm("short names");
    new_ = viewOf(root_.path());
    ASSERT_EQ(3, new_.count);
  }

  std::string check(const fs::path& state,
                    const std::vector<std::string>& confirmed) const {
    auto said = [&confirmed](const char* what) {
      return std::find(confirmed.begin(), confirmed.end(), what) !=
             confirmed.end();
    };
    CentreView view = viewOf(state);
    if (!view.refused.empty()) return "a reader refuses: " + view.refused;
    if (!view.samePair(old_) && !view.samePair(new_)) {
      return "the count " + std::to_string(view.count) +
             " and its headings are neither the old pair nor the new";
    }
    if (view.countToEnd != view.count) {
      return "the setup reads " + std::to_string(view.countToEnd) +
             " cost centres, entry and distribution " +
             std::to_string(view.count);
    }
    if (said("pair") && !view.samePair(new_)) return "the saved pair is lost";
    if (view.shortNames != old_.shortNames &&
        view.shortNames != new_.shortNames) {
      return "the short names are neither old nor new";
    }
    if (said("short names") && view.shortNames != new_.shortNames) {
      return "the saved short names are lost";
    }
    return {};
  }

  support::TempDirectory root_{"kassabuch-centres"};
  std::unique_ptr<support::FaultHostCalls> host_;
  CentreView old_;
  CentreView new_;
};

TEST_F(CostCentreSavePowerCut,
       EveryCutUnderPosixRulesLeavesTheOldOrTheNewFiles) {
  support::expectEveryCutHolds(
      *host_, {PowerLoss::kStrictPosix},
      [this](const fs::path& state, const std::vector<std::string>& said) {
        return check(state, said);
      });
}

// Waits for the cost-centre files' commit record: today the heading file
// is renamed before the count file, and a journal commit between the two
// renames leaves new headings beside the old count, which the setup shows
// as a cost centre that entry and the distribution do not have.
TEST_F(CostCentreSavePowerCut,
       EveryCutUnderExt4RulesLeavesTheOldOrTheNewPair) {
  support::expectEveryCutHolds(
      *host_, {PowerLoss::kExt4Ordered, PowerLoss::kTornAppend},
      [this](const fs::path& state, const std::vector<std::string>& said) {
        return check(state, said);
      });
}

// A month deleted while the folder for deleted months does not exist yet:
// moved there where the drive's file system allows, else copied and
// removed.
class DeletionPowerCut : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string month(3 * diskette::kRecordSize, '\0');
    books::JournalHeader header;
    header.nextRecord = 4;
    header.totalReceipts = 500;
    header.totalExpenditures = 120;
    books::JournalRecord booking;
    booking.date = "15";
    booking.text = "Miete";
    booking.kind = "E";
    booking.amount = 500;
    auto put = [&month](long record, const diskette::Record& bytes) {
      month.replace(static_cast<std::size_t>(record - 1) * bytes.size(),
                    bytes.size(), reinterpret_cast<const char*>(bytes.data()),
                    bytes.size());
    };
    put(1, books::encodeHeader(header));
    put(2, books::encodeBooking(booking));
    booking.kind = "A";
    booking.amount = 120;
    put(3, books::encodeBooking(booking));
    fs::create_directories(root_.path() / "A");
    fs::create_directories(root_.path() / "data/kassabuch");
    files_ = {{"MÄRZ", month},
              {"AUFZÄHL", " 1 \r\n"},
              {"AUFTEIL", std::string("Büro\r\n\r\n\r\n"_cp)},
              {"KURZ", std::string("BÜRO\r\n"_cp)}};
    for (const auto& [name, bytes] : files_) root_.put("A/" + name, bytes);

    host_ = std::make_unique<support::FaultHostCalls>(root_.path());
    host_->renamesStayInTheirDirectory = GetParam();
    diskette::HostDiskette disk((root_.path() / "A").string(), *host_);
    disk.keepDeletedFilesIn(
        (root_.path() / "data/kassabuch/deleted").string(),
        [] { return base::LocalTime{2026, 3, 31, 17, 5, 9}; });
    disk.deleteKeeping("A:MÄRZ"_cp,
                       {books::countFileName(), books::headingFileName(),
                        books::shortNameFileName()});
    host_->confirm("deleted");
  }

  std::string check(const fs::path& state, bool deleted) const {
    for (const auto& [name, bytes] : files_) {
      if (name != "MÄRZ" && fileAt(state / "A" / name) != bytes) {
        return "the drive's " + name + " changed";
      }
    }
    std::optional<std::string> onDrive = fileAt(state / "A/MÄRZ");
    if (onDrive && *onDrive != files_.at("MÄRZ")) {
      return "the month on the drive changed";
    }
    bool kept = false;
    fs::path root = state / "data/kassabuch/deleted";
    for (const auto& folder : fs::exists(root) ? fs::directory_iterator(root)
                                               : fs::directory_iterator()) {
      std::optional<std::string> month = fileAt(folder.path() / "MÄRZ");
      if (!month) continue;
      if (*month != files_.at("MÄRZ")) return "the kept month is not whole";
      // A kept month comes with the cost centres its distribution needs.
      for (const auto& [name, bytes] : files_) {
        if (fileAt(folder.path() / name) != bytes) {
          return "the kept " + name + " is not the drive's";
        }
      }
      kept = true;
    }
    if (!onDrive && !kept) return "the month is nowhere";
    if (deleted && onDrive) return "the deleted month is back on the drive";
    if (deleted && !kept) return "the deleted month is not kept";
    return {};
  }

  support::TempDirectory root_{"kassabuch-deletion"};
  std::unique_ptr<support::FaultHostCalls> host_;
  std::map<std::string, std::string> files_;
};

TEST_P(DeletionPowerCut, EveryCutLeavesTheMonthOnTheDriveOrKeptWhole) {
  support::expectEveryCutHolds(
      *host_,
      {PowerLoss::kStrictPosix, PowerLoss::kExt4Ordered,
       PowerLoss::kTornAppend},
      [this](const fs::path& state, const std::vector<std::string>& said) {
        return check(state, !said.empty());
      });
}

INSTANTIATE_TEST_SUITE_P(MovedOrCopied, DeletionPowerCut, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Copied" : "Moved";
                         });

}  // namespace
