/*
 * Checks the view through which reports read the drive: it refuses writes, reads a missing month
 * as empty, and hands over files that belong together as they were at one moment. The tests wrap a
 * diskette held in memory, read through the view, and then look at the diskette underneath for
 * changes and for files left open. Two of the diskettes change their own files during a read, in
 * place of a second program, so that the timing is the same at each run.
 */
#include "app/report_diskette.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "app/report_access.h"
#include "base/cp437.h"
#include "base/device_error.h"
#include "books/cost_centre_table.h"
#include "books/month_journal.h"
#include "support/memory_diskette.h"
#include "support/month_file.h"

namespace {

using namespace base::literals;
using diskette::RecordAccess;

// The suffix turns the name into code page 437, the form in which the drive keeps it.
constexpr std::string_view kMarch = "A:MÄRZ"_cp;

struct ReportDisketteTest : testing::Test {
  ReportDisketteTest() {
    drive.setFile("MÄRZ", fixture::monthFile(fixture::marchBookings()));
    drive.setFile("AUFZÄHL", " 2 \r\n");
  }

  support::MemoryDiskette drive;
  // Built on `drive`, which must stay declared before it.
  app::ReportDiskette view{drive};
};

TEST_F(ReportDisketteTest, RefusesEveryWriteAndTouchesNothing) {
  struct WriteCase {
    const char* what;
    std::function<void(app::ReportDiskette&)> write;
  };
  const WriteCase cases[] = {
      {"open to write",
       [](auto& v) { v.openRecordFile(1, kMarch, RecordAccess::kReadWrite); }},
      {"write a new text file",
       [](auto& v) { v.openSequential(2, 'O', "A:KURZ"); }},
      {"write a record",
       [](auto& v) {
         // March exists, so the opening succeeds and the refusal has to come from writeRecord.
         v.openRecordFile(1, kMarch, RecordAccess::kReadExisting);
         v.writeRecord(1, 2, diskette::Record{});
       }},
      {"write a record of a missing file",
       [](auto& v) {
         // Opening a missing month with kReadOnly succeeds and gives an empty file. A write to it
         // must be refused as well, or the month would come into being that way.
         v.openRecordFile(3, "A:MAI", RecordAccess::kReadOnly);
         v.writeRecord(3, 1, diskette::Record{});
       }},
      {"save", [](auto& v) { v.saveRecords(kMarch, {}); }},
      {"delete", [](auto& v) { v.deleteFile(kMarch); }},
      {"delete keeping", [](auto& v) { v.deleteKeeping(kMarch, {}); }},
      {"keep a copy", [](auto& v) { v.keepCopy(kMarch); }},
      {"append", [](auto& v) { v.appendToFile("A:PROTOKOL", "x"); }},
      {"prepare a deletion's folder", [](auto& v) { v.prepareKeptFolder(); }},
      {"write a note", [](auto& v) { v.writeNote("diskette-change-03", "x"); }},
      {"remove a note", [](auto& v) { v.removeNote("diskette-change-03"); }},
  };
  const auto before = drive.files;
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A logic_error, not a DeviceError: a report that writes is a mistake in the program, and must
    // not be told to the user as a fault of the drive.
    EXPECT_THROW(c.write(view), std::logic_error);
    // Some cases leave a file open under number 1, which later cases use again.
    view.abandonAllFiles();
  }
  EXPECT_EQ(before, drive.files);
  EXPECT_TRUE(drive.kept.empty());
}

TEST_F(ReportDisketteTest, AMissingMonthReadsAsEmptyAndIsNotCreated) {
  // A print job opens its month as the dialogues do, which would make a
  // month that was deleted after the command looked for it.
  books::MonthJournal may = books::MonthJournal::openForReading(view, "MAI");
  // An empty month has its last booking before the first possible one, so a loop from first to
  // last does not run at all.
  EXPECT_LT(may.lastBooking(), books::kFirstBookingRecord);
  EXPECT_EQ(0, may.measure().fileBytes);
  may.close();
  EXPECT_FALSE(drive.file("MAI"));
  EXPECT_EQ(0, drive.openFileCount());

  try {
    // With kReadExisting the same missing month is an error instead of an empty file.
    view.openRecordFile(1, "A:MAI", RecordAccess::kReadExisting);
    ADD_FAILURE() << "opened a missing file";
  } catch (const base::DeviceError& error) {
    EXPECT_EQ(base::kFileNotFound, error.code());
  }
  EXPECT_EQ(0, drive.openFileCount());
}

// A drive whose March header changes after every read of it, as though
// another program stored a booking each time.
class RestlessDrive : public support::MemoryDiskette {
 public:
  diskette::Record readRecord(int fileNumber, long recordNumber) override {
    diskette::Record record =
        MemoryDiskette::readRecord(fileNumber, recordNumber);
    // Record 1 is the header and starts the file, so the offset within the record is also the
    // offset within the file. The record was copied before the change, so two reads in a row
    // always differ.
    if (recordNumber == 1)
      ++files[std::string("MÄRZ"_cp)][books::layout::kTotalReceipts];
    ++reads;
    return record;
  }
  int reads = 0;
};

TEST(ReportDisketteRestless, AHeaderThatNeverHoldsStillIsAFileInUse) {
  RestlessDrive drive;
  drive.setFile("MÄRZ", fixture::monthFile(fixture::marchBookings()));
  app::ReportDiskette view(drive);
  try {
    view.openRecordFile(1, kMarch, RecordAccess::kReadExisting);
    ADD_FAILURE() << "opened a file that never held still";
  } catch (const base::DeviceError& error) {
    EXPECT_EQ(base::kDriveInUse, error.code());
    EXPECT_EQ(
        "the file MÄRZ on drive A: changed each time it was read; "
        "another program keeps writing it",
        app::failureText(app::Settings{}, error));
  }
  // Two reads a look, and nothing left open.
  EXPECT_EQ(2 * app::ReportDiskette::kLooks, drive.reads);
  // Giving up must close the file too, or its number would stay taken.
  EXPECT_EQ(0, drive.openFileCount());
}

// A report opened the count file, then the heading file; a cost-centre
// save between the two gave it the old count beside the new headings.
TEST(ReportDisketteCentres, CountAndHeadingsAreReadAsOnePair) {
  struct SavingBetween : support::MemoryDiskette {
    void openSequential(int fileNumber, char mode,
                        std::string_view name) override {
      support::MemoryDiskette::openSequential(fileNumber, mode, name);
      // The file is opened first and the save comes after, so the reader holds the old count.
      // Saving at the first opening alone lets a second look find the pair at rest.
      if (name == books::countFileName() && ++countOpenings == 1) {
        // The whole save, count and headings, lands right after.
        files["AUFZ\x8EHL"] = " 3 \r\n";
        // A centre takes three heading lines, so this adds a third centre to match the new count.
        files["AUFTEIL"] += "Lager\r\n\r\n\r\n";
      }
    }
    int countOpenings = 0;
  } drive;
  drive.setFile("AUFZÄHL", " 2 \r\n");
  drive.setFile("AUFTEIL", std::string("Büro\r\n\r\n\r\nAuto\r\n\r\n\r\n"_cp));
  app::ReportDiskette view(drive);
  books::CostCentreTable byCount;
  byCount.loadCount(view);
  // One table trusts the count and the other reads to the end of the headings. With the old count
  // the first would find 2 centres and the second 3.
  byCount.loadHeadingsByCount(view);
  books::CostCentreTable toEnd;
  toEnd.loadHeadingsToEnd(view);
  EXPECT_EQ(byCount.centreCount, toEnd.centreCount);
  EXPECT_EQ(3, byCount.centreCount);
  // Compares five characters, whatever may follow the name in the heading line.
  EXPECT_EQ("Lager", byCount.centre(3).headingLine[0].substr(0, 5));
  EXPECT_EQ(0, drive.openFileCount());
}

TEST(ReportDisketteCentres, MissingCountFileIsMissingThroughTheView) {
  support::MemoryDiskette drive;
  app::ReportDiskette view(drive);
  books::CostCentreTable table;
  try {
    // The view must pass on the drive's own error here, and not treat the file as empty, as it
    // does with a month opened for reading.
    table.loadCount(view);
    ADD_FAILURE() << "read a missing count file";
  } catch (const base::DeviceError& error) {
    EXPECT_EQ(base::kFileNotFound, error.code());
  }
  EXPECT_EQ(0, drive.openFileCount());
}

}  // namespace
