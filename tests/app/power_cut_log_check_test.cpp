// The changes that write the change log, on a host diskette over the fault
// host, cut at every step: after each cut, under each set of rules, the
// check of the books against their log finds nothing changed outside the
// program. A change cut off between its entry and its file is a note, and
// so is a line of the log cut short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/log_verification.h"
#include "base/cp437.h"
#include "books/cost_centre_table.h"
#include "books/month_journal.h"
#include "diskette/host_diskette.h"
#include "entry/diskette_continuation.h"
#include "entry/journal_entry.h"
#include "menu/month_deletion.h"
#include "support/fault_host_calls.h"
#include "support/month_file.h"
#include "support/power_cut_check.h"
#include "support/power_cut_rig.h"
#include "support/scripted_backend.h"

namespace {
namespace fs = std::filesystem;
using namespace base::literals;
using support::PowerLoss;

constexpr std::initializer_list<PowerLoss> kEveryRule = {
    PowerLoss::kStrictPosix, PowerLoss::kExt4Ordered, PowerLoss::kTornAppend};

// The findings of the check of the drive at `drive` against its log, one
// a line; "" when there are none. Where `logged` the drive must have a
// log.
std::string findingsAt(const fs::path& drive, bool logged) {
  if (!fs::exists(drive)) return {};
  diskette::HostDiskette disk(drive.string());
  const reports::LogVerdict verdict = app::verifyChangeLog(disk);
  std::string out;
  if (logged && !verdict.hasLog) out = "no change log\n";
  for (const reports::LogFinding& f : verdict.findings) {
    out += (f.month == 0 ? f.file
                         : base::cp437ToUtf8(books::monthNameOf(f.month))) +
           (f.record != 0 ? ", Satz " + std::to_string(f.record) : "") + ": " +
           f.text + "\n";
  }
  return out;
}

// A drive A: below a root the fault host records, holding two cost
// centres and a February of two bookings from before the log, and the
// dialogues' run state over a host diskette on it.
class LogPowerCut : public support::PowerCutRig<support::ScriptedBackend> {
 protected:
  LogPowerCut() : PowerCutRig("kassabuch-logcheck") {}
  void SetUp() override {
    fs::create_directories(drive());
    root_.put("A/AUFZÄHL", " 2 \r\n");
    root_.put("A/AUFTEIL", "Waren\r\n\r\n\r\nMiete\r\n\r\n\r\n");
    root_.put("A/KURZ", "WAREN\r\nMIETE\r\n");
    const std::vector<books::JournalRecord> february = {
        fixture::record({"3", "1", "Losung", "E", 300, "2", 27.27}),
        fixture::record({"4", "2", "Ware", "A", 120, "1", 10.91, "1 "})};
    root_.put("A/FEBRUAR",
              fixture::monthFile(february, fixture::countedHeader(february)));
  }

  void expectNoFindingAtAnyCut() {
    // The drive as the change left it has its log and nothing to find.
    ASSERT_EQ("", findingsAt(drive(), true));
    support::expectEveryCutHolds(
        *host_, kEveryRule,
        [](const fs::path& state, const std::vector<std::string>&) {
          return findingsAt(state / "A", false);
        });
  }
};

// Two bookings into a March that has no file yet, then one into
// February: the first begins the log.
TEST_F(LogPowerCut, EveryCutOfABookingChecksClean) {
  startRecording();
  lines({"3"});
  lines({"15", "12", "500", "1", "", "E", "Miete", "G", "J"});
  lines({"", "13", "120", "2", "", "A", "Benzin", "", "2", "J"});
  lines({"E"});
  entry::runJournalEntry(*state_);
  lines({"2"});
  lines({"16", "14", "30", "0", "", "E", "Zinsen", "G", "J"});
  lines({"E"});
  entry::runJournalEntry(*state_);
  ASSERT_EQ(3 * diskette::kRecordSize, fs::file_size(drive() / "MÄRZ"));
  ASSERT_EQ(4 * diskette::kRecordSize, fs::file_size(drive() / "FEBRUAR"));
  expectNoFindingAtAnyCut();
}

TEST_F(LogPowerCut, EveryCutOfAMonthDeletionChecksClean) {
  startRecording();
  disk_->keepDeletedFilesIn((root_.path() / "kept").string(), [] {
    return base::LocalTime{2026, 3, 31, 17, 5, 9};
  });
  lines({"2", "JA"});
  menu::deleteMonth(*state_);
  ASSERT_FALSE(fs::exists(drive() / "FEBRUAR"));
  expectNoFindingAtAnyCut();
}

// The count and headings saved as one, then the short names: the first
// save begins the log.
TEST_F(LogPowerCut, EveryCutOfACostCentreSaveChecksClean) {
  startRecording();
  books::CostCentreTable centres;
  centres.loadCount(*disk_);
  centres.loadHeadingsByCount(*disk_);
  centres.loadShortNamesByCount(*disk_);
  centres.centreCount = 3;
  centres.centre(3).headingLine[0] = "Büro"_cp;
  centres.centre(3).shortName = "BÜRO"_cp;
  const base::LocalTime now{2026, 3, 31, 17, 5, 9};
  centres.saveCountAndHeadings(*disk_, now);
  centres.saveShortNames(*disk_, now);
  expectNoFindingAtAnyCut();
}

// Keys from a script, with something done before the next key is read.
class KeyHook : public support::ScriptedBackend {
 public:
  std::function<void()> beforeNextKey;
  std::optional<std::string> nextKey(bool wait) override {
    if (beforeNextKey) std::exchange(beforeNextKey, nullptr)();
    return ScriptedBackend::nextKey(wait);
  }
};

// A full March continued on a fresh diskette: the operator moves the full
// directory aside and makes an empty one while the program waits. Both
// diskettes check clean at every cut, each against its own log.
TEST_F(LogPowerCut, EveryCutOfADisketteChangeChecksClean) {
  KeyHook keys;
  screen::Console console{keys};
  host_ = std::make_unique<support::FaultHostCalls>(root_.path());
  disk_ = std::make_unique<diskette::HostDiskette>(drive().string(), *host_);
  ui::RunState state(console, printer_, *disk_);
  state.monthName = "MÄRZ"_cp;
  state.centres.loadCount(*disk_);
  state.centres.loadShortNamesByCount(*disk_);
  keys.beforeNextKey = [this] {
    int root = ::open(root_.string().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(0, host_->renameAt(root, "A", root, "A-voll"));
    ASSERT_EQ(0, host_->mkdirAt(root, "A", 0700));
    ASSERT_EQ(0, host_->syncDirectory(root));
    ::close(root);
  };
  keys.line("");
  entry::continueOnNewDiskette(state, {{1000, 400}, "31"});
  ASSERT_TRUE(fs::exists(drive() / "MÄRZ"));
  EXPECT_EQ("", findingsAt(root_.path() / "A-voll", true));
  ASSERT_EQ("", findingsAt(drive(), true));
  support::expectEveryCutHolds(
      *host_, kEveryRule,
      [](const fs::path& state, const std::vector<std::string>&) {
        return findingsAt(state / "A-voll", false) +
               findingsAt(state / "A", false);
      });
}

}  // namespace
