// Drive A: as the report commands see it: a view of another DataDiskette
// that only reads, so that a command can run beside the screen program,
// which may be booking into the month the command reads.
//
// Journal entry writes a booking's record first, puts it on the disk, and
// only then rewrites the header that counts it. A reader that takes its
// header whole and then reads only the bookings that header counts sees
// whole bookings. Two things can still go wrong without a lock: the header
// can be read while it is being rewritten (a mix of old and new bytes), and
// the size a file is opened with can be older than the header read after
// it (a header counting a booking the open file ends before). So a record
// file is opened only once its first record (a month's header) reads the
// same in a look just before the opening and in a read through the opened
// file; otherwise it is looked at again. The system copies the 128 bytes
// of a header in far less time than lies between the two reads, so a
// header half rewritten at both is not to be feared. Bookings are never
// written again once counted, so whatever is read of them later is what
// that header counted.
//
// The cost-centre count and heading files are saved together, and each of
// them is old or new whenever it is read; but a reader opens them one after
// the other, and a save between the two would give it the old count beside
// the new headings. So the view reads the two as one: at the first opening
// of either, both are read, then the count again, until the count held
// still, and every later opening in the run reads from what was read then.
//
// The view creates, writes, renames and removes nothing. A missing file
// opened with RecordAccess::kReadOnly reads as an empty file, as on a
// write-protected drive; kReadExisting throws 53. An attempt to write
// (kReadWrite, mode 'O', writeRecord, saveRecords, appendToFile,
// deleteFile, deleteKeeping, prepareKeptFolder) is a report breaking its
// promise: std::logic_error, and nothing is touched. A file whose first
// record changes at every look throws DeviceError kDriveInUse: another
// program keeps writing it.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diskette/data_diskette.h"
#include "diskette/text_reader.h"

namespace app {

class ReportDiskette final : public diskette::DataDiskette {
 public:
  /// How often a record file is looked at before it counts as changing
  /// all the time. One look is enough unless a header is rewritten in the
  /// microseconds between its two reads, and journal entry stores a
  /// booking a few times a second at most.
  static constexpr int kLooks = 100;

  /// Reads through `drive`, which must outlive the view.
  explicit ReportDiskette(diskette::DataDiskette& drive) : drive_(drive) {}

  void openSequential(int fileNumber, char mode,
                      std::string_view name) override;
  void openRecordFile(int fileNumber, std::string_view name,
                      diskette::RecordAccess access) override;
  std::string readTextLine(int fileNumber) override;
  std::string readItem(int fileNumber) override;
  bool atEnd(int fileNumber) override;
  void writeTextLine(int fileNumber, std::string_view text) override;
  diskette::Record readRecord(int fileNumber, long recordNumber) override;
  void writeRecord(int fileNumber, long recordNumber,
                   const diskette::Record& record) override;
  long recordCount(int fileNumber) override;
  long byteCount(int fileNumber) override;
  void flushToDisk(int fileNumber) override;
  void closeFile(int fileNumber) override;
  void closeTogether(std::initializer_list<int> fileNumbers) override;
  void closeAllFiles() override;
  void abandonAllFiles() noexcept override;
  void resetDiskette() override;
  void saveRecords(std::string_view name,
                   const std::vector<diskette::Record>& records) override;
  void appendToFile(std::string_view name, std::string_view bytes) override;
  void deleteFile(std::string_view name) override;
  void deleteKeeping(std::string_view name,
                     const std::vector<std::string_view>& copiedAlong) override;
  std::string prepareKeptFolder() override;
  void keepCopy(std::string_view name) override;
  void writeNote(std::string_view name, std::string_view bytes) override;
  std::optional<std::string> readNote(std::string_view name) override;
  void removeNote(std::string_view name) override;

 private:
  // Opens `name` as `fileNumber` on the drive once its first record holds
  // still; false when the file is missing.
  bool openSettled(int fileNumber, std::string_view name);
  // Whether `fileNumber` is a missing file read as empty.
  bool empty(int fileNumber) const;
  // The lines of the sequential file `name` as they are now, each ended
  // by CR LF, read through `fileNumber`; nullopt when it is missing.
  std::optional<std::string> wholeText(int fileNumber, std::string_view name);
  // Reads the count and heading files as one, once a run.
  void takeCentres(int fileNumber);
  // The file open as `fileNumber` from what takeCentres read, if it is one.
  diskette::TextReader* held(int fileNumber);
  // What a held file read; past its end, 62 as the drive says it.
  std::string pastEndUnless(std::optional<std::string> text,
                            int fileNumber) const;

  struct HeldFile {
    std::string name;
    std::optional<diskette::TextReader> reader;
  };

  diskette::DataDiskette& drive_;
  std::array<bool, 3> empty_{};
  bool centresTaken_ = false;
  std::optional<std::string> count_;
  std::optional<std::string> headings_;
  std::array<HeldFile, 3> held_;
};

}  // namespace app
