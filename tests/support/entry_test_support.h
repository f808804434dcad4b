// The test bench of the journal-entry dialogue: a scripted console whose
// screen can be caught at marked points of the key script, the in-memory
// drive and a RunState over both, with helpers for month files.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "books/mbf.h"
#include "books/month_journal.h"
#include "entry/journal_entry.h"
#include "printer/printer.h"
#include "screen/console.h"
#include "support/memory_diskette.h"
#include "support/memory_printer_sink.h"
#include "support/scripted_backend.h"
#include "ui/run_state.h"

namespace entrytest {

/// Keeps the screen as it stands when the program waits for the key at
/// each marked place of the script.
class ScreenTap : public support::ScriptedBackend {
 public:
  /// Marks the place after the keys queued so far.
  void mark(std::string_view name) {
    marks_[consumed_ + keysLeft()] = std::string(name);
  }

  std::optional<std::string> nextKey(bool wait) override {
    auto key = ScriptedBackend::nextKey(wait);
    ++consumed_;
    return key;
  }
  void present(const screen::VirtualScreen& screen) override {
    ScriptedBackend::present(screen);
    auto it = marks_.find(consumed_);
    if (it != marks_.end()) shots[it->second] = screen;
  }

  std::map<std::string, screen::VirtualScreen> shots;

 private:
  std::map<std::size_t, std::string> marks_;
  std::size_t consumed_ = 0;
};

/// The bytes of an 8-byte MBF number given as its eight hex bytes.
inline std::string mbf(std::initializer_list<unsigned> bytes) {
  std::string out;
  for (unsigned b : bytes) out += static_cast<char>(b);
  return out;
}

inline std::string zeros(std::size_t n) { return std::string(n, '\0'); }

/// The in-memory drive with a hook before each record write and each
/// whole-file save, to break off a save at a chosen point.
class HookedDrive : public support::MemoryDiskette {
 public:
  std::function<void(long recordNumber)> beforeWriteRecord;
  std::function<void(std::string_view name)> beforeSaveRecords;

  void saveRecords(std::string_view name,
                   const std::vector<diskette::Record>& records) override {
    if (beforeSaveRecords) beforeSaveRecords(name);
    MemoryDiskette::saveRecords(name, records);
  }

  void writeRecord(int fileNumber, long recordNumber,
                   const diskette::Record& record) override {
    if (beforeWriteRecord) beforeWriteRecord(recordNumber);
    MemoryDiskette::writeRecord(fileNumber, recordNumber, record);
  }
};

class EntryTest : public testing::Test {
 protected:
  void lines(std::initializer_list<std::string_view> answers) {
    for (std::string_view answer : answers) keys.line(answer);
  }
  /// Cost centres 1 to names.size() on the drive.
  void setCentres(std::initializer_list<std::string_view> names) {
    drive.setFile("AUFZÄHL", " " + std::to_string(names.size()) + " \r\n");
    std::string shortNames;
    std::string headings;
    int n = 0;
    for (std::string_view name : names) {
      shortNames += std::string(name) + "\r\n";
      ++n;
      headings += "Stelle " + std::to_string(n) + "\r\nZeile 2\r\n\r\n";
    }
    drive.setFile("KURZ", base::utf8ToCp437(shortNames).value());
    drive.setFile("AUFTEIL", headings);
  }
  void run() { entry::runJournalEntry(state); }

  std::string monthFile(std::string_view utf8Name = "MÄRZ") {
    return drive.file(utf8Name).value_or("");
  }
  std::string recordBytes(long record, std::string_view utf8Name = "MÄRZ") {
    std::string file = monthFile(utf8Name);
    std::size_t offset = static_cast<std::size_t>(record - 1) * 128;
    if (file.size() < offset + 128) return {};
    return file.substr(offset, 128);
  }
  books::JournalHeader header(std::string_view utf8Name = "MÄRZ") {
    return books::decodeHeader(toRecord(recordBytes(1, utf8Name)));
  }
  books::JournalRecord booking(long record,
                               std::string_view utf8Name = "MÄRZ") {
    return books::decodeBooking(toRecord(recordBytes(record, utf8Name)));
  }
  static diskette::Record toRecord(const std::string& bytes) {
    diskette::Record record{};
    for (std::size_t i = 0; i < bytes.size() && i < record.size(); ++i) {
      record[i] = static_cast<std::uint8_t>(bytes[i]);
    }
    return record;
  }
  std::string row(int r) { return console.screen().rowUtf8(r); }
  std::string row(const screen::VirtualScreen& screen, int r) {
    return screen.rowUtf8(r);
  }

  ScreenTap keys;
  screen::Console console{keys};
  support::MemoryPrinterSink sink;
  printer::Printer printer{sink};
  HookedDrive drive;
  ui::RunState state{console, printer, drive};
};

}  // namespace entrytest
