// Every reader of a month file against the files a broken-off entry, a
// power cut or another program leave: the report commands and the
// dialogues each take the same bookings from each file, or each refuse it,
// and the check of the books names what lies beyond the counted bookings
// and every fault the others refuse a month for.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/report_commands.h"
#include "app/year_end_commands.h"
#include "base/device_error.h"
#include "entry/journal_entry.h"
#include "listing/journal_screen.h"
#include "printer/printer.h"
#include "printouts/distribution_print.h"
#include "printouts/journal_print.h"
#include "screen/console.h"
#include "support/memory_printer_sink.h"
#include "support/month_file.h"
#include "support/report_rig.h"
#include "support/scripted_backend.h"
#include "ui/run_state.h"

namespace {

using namespace base::literals;

// The counted bookings carry receipt numbers B1 and B2 and pay 1 and 2;
// whatever lies beyond them is a booking X9 of 100, so a reader that took
// it shows it.
books::JournalRecord expense(const char* receipt, double amount) {
  return fixture::record({"5", receipt, "Ware", "A", amount, "0", 0, " 1"});
}

std::string countedMonth() {
  std::vector<books::JournalRecord> bookings = {expense("B1", 1),
                                                expense("B2", 2)};
  return fixture::monthFile(bookings, fixture::countedHeader(bookings));
}

const std::string kBeyond =
    fixture::recordBytes(books::encodeBooking(expense("X9", 100)));
const std::string kZeroHeader(diskette::kRecordSize, '\0');

std::string times(const std::string& bytes, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += bytes;
  return out;
}

// What a reader made of the month: "2" or "0" bookings, "damaged"; the
// check adds "+beyond" where it names bytes beyond the counted bookings,
// entry "+kept" where it kept the file before writing over them.
constexpr const char* kDamaged = "damaged";

struct MonthCase {
  const char* what;
  std::string file;
  /// "2", "0" or kDamaged.
  const char* bookings;
  bool beyond;
};

const MonthCase kCases[] = {
    {"0 bytes: an empty month", "", "0", false},
    {"a zero header over one booking", kZeroHeader + kBeyond, "0", true},
    {"a zero header over records and part of one",
     kZeroHeader + times(kBeyond, 3) + kBeyond.substr(0, 40), "0", true},
    {"whole records beyond the last counted booking",
     countedMonth() + times(kBeyond, 2), "2", true},
    {"part of a record beyond the last counted booking",
     countedMonth() + kBeyond.substr(0, 40), "2", true},
    {"counted bookings running past the end",
     countedMonth().substr(0, 2 * diskette::kRecordSize), kDamaged, false},
    {"a counted booking cut short",
     countedMonth().substr(0, 2 * diskette::kRecordSize + 40), kDamaged, false},
    {"a written header of no bookings over other data",
     fixture::recordBytes(books::encodeHeader({0, 3, 0, 0})) +
         times(kBeyond, 2),
     kDamaged, false},
};

// How many of the counted bookings `text` names; "beyond read" when it
// names the booking beyond them.
std::string bookingsIn(const std::string& text) {
  if (text.find("X9") != std::string::npos) return "beyond read";
  int count = 0;
  for (const char* receipt : {"B1", "B2"}) {
    count += text.find(receipt) != std::string::npos;
  }
  return std::to_string(count);
}

// The field `index` (from 0) of the csv line that begins with `start`.
std::string csvField(const std::string& csv, const std::string& start,
                     int index) {
  std::size_t at = csv.find("\n" + start);
  if (at == std::string::npos) return "no line " + start;
  std::string line = csv.substr(at + 1, csv.find('\r', at) - at - 1);
  for (int i = 0; i < index; ++i) line.erase(0, line.find(';') + 1);
  return line.substr(0, line.find(';'));
}

// The dialogues' screens as they were presented, every row of each.
class ScreenLog : public support::ScriptedBackend {
 public:
  void present(const screen::VirtualScreen& screen) override {
    support::ScriptedBackend::present(screen);
    for (int row = 1; row <= 25; ++row) text += screen.rowUtf8(row) + "\n";
  }
  std::string text;
};

struct MonthFileReaders : support::ReportRig {
  void putMonth(const std::string& file) {
    diskette.files.clear();
    diskette.kept.clear();
    diskette.setFile("MÄRZ", file);
    diskette.setFile("AUFZÄHL", " 1 \r\n");
    diskette.setFile("AUFTEIL", "Waren\r\n\r\n\r\n");
    diskette.setFile("KURZ", "WAREN\r\n");
    out.str("");
    err.str("");
    sink.clear();
  }

  // A command's verdict: from its output when it ran, kDamaged when it
  // refused the month naming the reason.
  std::string command(Command run, const app::CommandArguments& arguments,
                      const std::function<std::string()>& taken) {
    int status = this->run(run, arguments);
    if (err.str().find("is damaged") != std::string::npos) {
      EXPECT_EQ(app::kExitNoReport, status);
      // The reason, not only the verdict.
      EXPECT_NE(std::string::npos, err.str().find("its header")) << err.str();
      return kDamaged;
    }
    if (err.str().find("no bookings in") != std::string::npos) return "0";
    EXPECT_EQ(0, status) << err.str();
    return taken();
  }

  std::string check() {
    int status = run(app::checkBooks, {"--month", "3"});
    const std::string& text = out.str();
    std::string verdict;
    if (text.find("MÄRZ, Satz 1: ") != std::string::npos) {
      verdict = kDamaged;
    } else {
      std::size_t at = text.find("mit ", text.rfind("Geprüft: "));
      verdict = text.substr(at + 4, text.find(' ', at + 4) - at - 4);
    }
    if (text.find("Die Datei enthält") != std::string::npos) {
      verdict += "+beyond";
    }
    EXPECT_EQ(verdict == "0" || verdict == "2" ? 0 : 1, status) << text;
    return verdict;
  }

  // A dialogue's verdict: kDamaged when it ended in the month's damage.
  std::string dialogue(void (*run)(ui::RunState&),
                       std::initializer_list<std::string_view> answers,
                       const std::function<std::string()>& taken) {
    screens = ScreenLog();
    for (std::string_view answer : answers) screens.line(answer);
    screen::Console console(screens);
    printer::Printer printer(sink);
    ui::RunState state(console, printer, diskette);
    try {
      run(state);
    } catch (const base::DeviceError& error) {
      EXPECT_EQ(base::kDamagedMonthFile, error.code());
      diskette.abandonAllFiles();
      return kDamaged;
    }
    if (screens.text.find("NOCH KEINE BEWEGUNGEN") != std::string::npos) {
      return "0";
    }
    return taken();
  }

  std::string entry() {
    long written = 0;
    std::string verdict = dialogue(
        entry::runJournalEntry,
        {"3", "6", "9", "5", "0", "", "A", "Neu", "", "1", "J", "E"}, [&] {
          diskette::Record header{};
          std::string file = diskette.file("MÄRZ").value_or("");
          std::copy_n(file.begin(), std::min(file.size(), header.size()),
                      header.begin());
          written =
              static_cast<long>(books::decodeHeader(header).nextRecord) - 1;
          return std::to_string(written - 2);
        });
    if (!diskette.kept.empty()) {
      EXPECT_EQ(1u, diskette.kept.size());
      verdict += "+kept";
    }
    return verdict;
  }

  ScreenLog screens;
};

TEST_F(MonthFileReaders, EveryReaderGivesOneVerdictOnEachMonthFile) {
  struct Reader {
    const char* name;
    std::function<std::string(MonthFileReaders&)> read;
    /// The suffix of the verdict where the file holds bytes beyond.
    const char* beyondSuffix = "";
  };
  const Reader readers[] = {
      {"check", [](MonthFileReaders& r) { return r.check(); }, "+beyond"},
      {"year",
       [](MonthFileReaders& r) {
         return r.command(
             app::reportYear, {"--year", "2024", "--format", "csv"}, [&r] {
               std::string paid = csvField(r.out.str(), "MÄRZ;", 2);
               return paid == "3,00"   ? std::string("2")
                      : paid == "0,00" ? std::string("0")
                                       : "paid " + paid;
             });
       }},
      {"export",
       [](MonthFileReaders& r) {
         return r.command(app::exportMonth, {"--month", "3", "--year", "2024"},
                          [&r] { return bookingsIn(r.out.str()); });
       }},
      {"vat",
       [](MonthFileReaders& r) {
         return r.command(
             app::reportVat, {"--month", "3", "--format", "csv"}, [&r] {
               std::string paid = csvField(r.out.str(), "Summe;", 3);
               return paid == "3,00"   ? std::string("2")
                      : paid == "0,00" ? std::string("0")
                                       : "paid " + paid;
             });
       }},
      {"print journal",
       [](MonthFileReaders& r) {
         return r.command(app::printMonth, {"journal", "--month", "3"},
                          [&r] { return bookingsIn(r.sink.bytes()); });
       }},
      {"print distribution",
       [](MonthFileReaders& r) {
         return r.command(app::printMonth, {"distribution", "--month", "3"},
                          [&r] { return bookingsIn(r.sink.bytes()); });
       }},
      {"listing",
       [](MonthFileReaders& r) {
         return r.dialogue(listing::showJournal, {"3", "", "", ""},
                           [&r] { return bookingsIn(r.screens.text); });
       }},
      {"printed journal",
       [](MonthFileReaders& r) {
         return r.dialogue(printouts::printJournal, {"", "3", "1"},
                           [&r] { return bookingsIn(r.sink.bytes()); });
       }},
      {"printed distribution",
       [](MonthFileReaders& r) {
         return r.dialogue(printouts::printDistribution, {"", "3", "1"},
                           [&r] { return bookingsIn(r.sink.bytes()); });
       }},
      {"entry", [](MonthFileReaders& r) { return r.entry(); }, "+kept"},
  };
  for (const MonthCase& c : kCases) {
    for (const Reader& reader : readers) {
      SCOPED_TRACE(std::string(c.what) + ", " + reader.name);
      putMonth(c.file);
      std::string expected = c.bookings;
      if (c.beyond) expected += reader.beyondSuffix;
      EXPECT_EQ(expected, reader.read(*this)) << err.str();
      // Only entry, and only where it took the month, writes.
      if (std::string(reader.name) != "entry" || c.bookings == kDamaged) {
        EXPECT_EQ(c.file, diskette.file("MÄRZ")) << out.str();
      }
      EXPECT_EQ(0, diskette.openFileCount());
    }
  }
}

}  // namespace
