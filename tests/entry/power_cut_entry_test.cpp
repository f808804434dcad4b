// Journal entry and the diskette change on a host diskette over the fault
// host, cut at every step: after each cut, under each set of rules, every
// booking the dialogue had confirmed is there, and every reader finds each
// file old or new.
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

#include "base/cp437.h"
#include "base/device_error.h"
#include "books/cost_centre_table.h"
#include "books/month_journal.h"
#include "diskette/host_diskette.h"
#include "entry/diskette_continuation.h"
#include "entry/journal_entry.h"
#include "reports/month_check.h"
#include "support/fault_host_calls.h"
#include "support/power_cut_check.h"
#include "support/power_cut_rig.h"
#include "support/scripted_backend.h"

namespace {
namespace fs = std::filesystem;
using namespace base::literals;
using support::fileAt;
using support::PowerLoss;

/// Keys from a script, with something done when the program asks for the
/// key after those queued so far: a booking confirmed, a diskette changed.
class MarkedKeys : public support::ScriptedBackend {
 public:
  void atNextKey(std::function<void()> then) {
    marks_[consumed_ + keysLeft()] = std::move(then);
  }
  std::optional<std::string> nextKey(bool wait) override {
    auto it = marks_.find(consumed_);
    if (it != marks_.end()) {
      std::function<void()> then = std::move(it->second);
      marks_.erase(it);
      then();
    }
    std::optional<std::string> key = ScriptedBackend::nextKey(wait);
    ++consumed_;
    return key;
  }

 private:
  std::map<std::size_t, std::function<void()>> marks_;
  std::size_t consumed_ = 0;
};

// A drive A: below a root the fault host records, with `centres` cost
// centres, and the dialogues' run state over a host diskette on it.
class EntryPowerCut : public support::PowerCutRig<MarkedKeys> {
 protected:
  EntryPowerCut() : PowerCutRig("kassabuch-entry") {}
  void putCentres(int centres) {
    fs::create_directories(drive());
    std::string headings, names;
    for (int n = 1; n <= centres; ++n) {
      headings += "Stelle " + std::to_string(n) + "\r\nZeile 2\r\n\r\n";
      names += "ST" + std::to_string(n) + "\r\n";
    }
    root_.put("A/AUFZÄHL", " " + std::to_string(centres) + " \r\n");
    root_.put("A/AUFTEIL", headings);
    root_.put("A/KURZ", names);
  }
};

// Three bookings entered into a March that has no file yet.
class BookingPowerCut : public EntryPowerCut {
 protected:
  static constexpr int kCentres = 3;

  void SetUp() override {
    putCentres(kCentres);
    startRecording();
    lines({"3"});
    lines({"15", "12", "500", "1", "", "E", "Miete", "G", "J"});
    keys_.atNextKey([this] { host_->confirm("booking 1"); });
    lines({"", "13", "120", "2", "", "A", "Benzin", "", "2", "J"});
    keys_.atNextKey([this] { host_->confirm("booking 2"); });
    lines({"16", "14", "30", "0", "", "E", "Zinsen", "G", "J"});
    keys_.atNextKey([this] { host_->confirm("booking 3"); });
    lines({"E"});
    entry::runJournalEntry(*state_);
    final_ = fileAt(drive() / "MÄRZ").value_or("");
    ASSERT_EQ(4 * diskette::kRecordSize, final_.size());
  }

  // The month as the readers take it: the bookings the header counts,
  // each as entry stored it, with a header whose totals are theirs.
  std::string check(const fs::path& state,
                    const std::vector<std::string>& confirmed) const {
    const long stored = static_cast<long>(confirmed.size());
    if (!fs::exists(state / "A/MÄRZ")) {
      return stored == 0 ? "" : "the month file is gone";
    }
    diskette::HostDiskette disk((state / "A").string());
    try {
      books::MonthJournal journal =
          books::MonthJournal::openExisting(disk, "MÄRZ"_cp);
      books::JournalHeader header = journal.readHeader();
      long bookings =
          header.nextRecord == 0 ? 0 : static_cast<long>(header.nextRecord) - 2;
      if (bookings < stored || bookings > 3) {
        return "the header counts " + std::to_string(bookings) + " bookings, " +
               std::to_string(stored) + " were confirmed";
      }
      for (long r = books::kFirstBookingRecord; r <= bookings + 1; ++r) {
        diskette::Record record = journal.readRecord(r);
        if (std::string(record.begin(), record.end()) !=
            final_.substr(static_cast<std::size_t>(r - 1) * record.size(),
                          record.size())) {
          return "record " + std::to_string(r) + " is not the booking entered";
        }
      }
      reports::MonthCheck monthCheck(3, kCentres, 0);
      long last = monthCheck.header(journal.measure());
      for (long r = books::kFirstBookingRecord; r <= last; ++r) {
        monthCheck.booking(r, journal.readRecord(r));
      }
      for (const reports::Finding& finding : monthCheck.finish()) {
        if (finding.kind == reports::FindingKind::kHeaderRecord ||
            finding.kind == reports::FindingKind::kHeaderTotals) {
          return "the check finds: " + finding.text;
        }
      }
    } catch (const base::DeviceError& error) {
      return std::string("a reader refuses the month: ") + error.what();
    }
    return {};
  }

  std::string final_;
};

TEST_F(BookingPowerCut, EveryCutKeepsTheConfirmedBookingsAndWholeOnes) {
  support::expectEveryCutHolds(
      *host_, {PowerLoss::kStrictPosix, PowerLoss::kExt4Ordered},
      [this](const fs::path& state, const std::vector<std::string>& said) {
        return check(state, said);
      });
}

// Waits for the readers to take the counted bookings and ignore a part
// record beyond them: today an append torn short makes the month "not a
// whole number of records", and every reader refuses it.
TEST_F(BookingPowerCut, AnAppendTornShortLeavesTheCountedBookings) {
  support::expectEveryCutHolds(
      *host_, {PowerLoss::kTornAppend},
      [this](const fs::path& state, const std::vector<std::string>& said) {
        return check(state, said);
      });
}

// A full March continued on a fresh diskette: the operator moves the full
// directory aside and makes an empty one while the program waits.
class DisketteChangePowerCut : public EntryPowerCut {
 protected:
  void SetUp() override {
    putCentres(2);
    root_.put("A/MÄRZ", std::string(3 * diskette::kRecordSize, 'm'));
    for (const char* name : {"MÄRZ", "AUFZÄHL", "AUFTEIL", "KURZ"}) {
      full_[name] = fileAt(drive() / name).value();
    }
    startRecording();
    state_->monthName = "MÄRZ"_cp;
    state_->centres.loadCount(*disk_);
    state_->centres.loadShortNamesByCount(*disk_);
    keys_.atNextKey([this] { changeDiskette(); });
    lines({""});
    entry::continueOnNewDiskette(*state_, {{1000, 400}, "31"});
    host_->confirm("changed");
    for (const auto& [name, bytes] : full_) {
      fresh_[name] = fileAt(drive() / name).value_or("");
    }
  }

  void changeDiskette() {
    int root = ::open(root_.string().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(0, host_->renameAt(root, "A", root, "A-voll"));
    ASSERT_EQ(0, host_->mkdirAt(root, "A", 0700));
    ASSERT_EQ(0, host_->syncDirectory(root));
    ::close(root);
  }

  std::string check(const fs::path& state, bool changed) const {
    const bool swapped = fs::exists(state / "A-voll");
    const fs::path full = state / (swapped ? "A-voll" : "A");
    for (const auto& [name, bytes] : full_) {
      if (fileAt(full / name) != bytes) return "the full diskette's " + name;
    }
    if (!swapped) return changed ? "the change is lost" : "";
    if (!fs::exists(state / "A")) {
      return changed ? "the new diskette is gone" : "";
    }
    for (const auto& [name, bytes] : fresh_) {
      std::optional<std::string> now = fileAt(state / "A" / name);
      if (now && *now != bytes) {
        return "the new diskette's " + name + " is neither missing nor whole";
      }
      if (!now && changed) return "the new diskette lacks " + name;
    }
    // Entry and the distribution go by the count, the setup reads the
    // headings to their end: both must find the same cost centres, read
    // through the drive, which takes a commit record still beside the
    // files as the pair.
    diskette::HostDiskette fresh((state / "A").string());
    auto centresOf =
        [&fresh](void (books::CostCentreTable::*load)(
            diskette::DataDiskette&)) -> std::optional<int> {
      books::CostCentreTable table;
      try {
        (table.*load)(fresh);
      } catch (const base::DeviceError& error) {
        if (error.code() != base::ErrorCode::kFileNotFound) throw;
        return std::nullopt;
      }
      return table.centreCount;
    };
    if (centresOf(&books::CostCentreTable::loadCount) !=
        centresOf(&books::CostCentreTable::loadHeadingsToEnd)) {
      return "the new diskette's count and headings disagree";
    }
    return {};
  }

  std::map<std::string, std::string> full_;
  std::map<std::string, std::string> fresh_;
};

// The new diskette could hold an empty month without its carried-over
// balance (the file made while looking for bookings of its own), or
// headings without their count.
TEST_F(DisketteChangePowerCut, EveryCutLeavesTheChangeUndoneOrWhole) {
  support::expectEveryCutHolds(
      *host_,
      {PowerLoss::kStrictPosix, PowerLoss::kExt4Ordered,
       PowerLoss::kTornAppend},
      [this](const fs::path& state, const std::vector<std::string>& said) {
        return check(state, !said.empty());
      });
}

}  // namespace
