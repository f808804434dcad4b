// TODO(issue 4): the real month file.
#include "journal/month_journal.h"

#include "console/device_error.h"

namespace journal {

console::Record encodeHeader(const JournalHeader&) { return {}; }
JournalHeader decodeHeader(const console::Record&) { return {}; }
console::Record encodeBooking(const JournalRecord&) { return {}; }
JournalRecord decodeBooking(const console::Record&) { return {}; }
// Puts drive A: before the name and adds nothing else: "MAI" gives "A:MAI", and an empty name
// gives "A:" alone. The name is not checked.
std::string journalFileName(std::string_view monthName) {
  return "A:" + std::string(monthName);
}
// The month name has no part in the result; the journal returned is built from the diskette alone,
// just as in openForReading.
MonthJournal MonthJournal::openForEntry(console::DataDiskette& d,
                                        std::string_view) {
  return MonthJournal(d);
}
MonthJournal MonthJournal::openForReading(console::DataDiskette& d,
                                          std::string_view) {
  return MonthJournal(d);
}
JournalHeader MonthJournal::readHeader() { return {}; }
long MonthJournal::lastBooking() { return 1; }
JournalRecord MonthJournal::readBooking(long) { return {}; }
void MonthJournal::writeBooking(long, const JournalRecord&) {}
void MonthJournal::writeHeader(const JournalHeader&) {}
void MonthJournal::flushToDisk() {}
void MonthJournal::close() {}

}  // namespace journal
