#include "books/change_log.h"

#include <sodium.h>

#include <algorithm>
#include <limits>

#include "base/device_error.h"
#include "base/number_text.h"
#include "base/time_text.h"
#include "books/cost_centre_table.h"

namespace books {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kPrevious = "prev=";
constexpr std::size_t kDigestTextLength = 64;
// "2026-03-28T17:05:09"
constexpr std::string_view kTimeForm = "dddd-dd-ddTdd:dd:dd";
// What the end of the log is read in first: a booking's line is about 230
// bytes, a begin entry with twelve months about 1.5 KB. Where no whole
// entry lies within, the look goes back twice as far, and so on.
constexpr long kTailRecords = 16;
constexpr long kRecordBytes = static_cast<long>(diskette::kRecordSize);

class Sha256 {
 public:
  Sha256() {
    // The library asks to be set up once before its first use; later
    // calls return at once.
    static const int ready = sodium_init();
    (void)ready;
    crypto_hash_sha256_init(&state_);
  }
  void add(std::string_view bytes) {
    crypto_hash_sha256_update(
        &state_, reinterpret_cast<const unsigned char*>(bytes.data()),
        bytes.size());
  }
  void add(const diskette::Record& record) {
    crypto_hash_sha256_update(&state_, record.data(), record.size());
  }
  Digest finish() {
    Digest digest;
    crypto_hash_sha256_final(&state_, digest.data());
    return digest;
  }

 private:
  crypto_hash_sha256_state state_;
};

std::string monthText(int month) {
  char text[3] = {static_cast<char>('0' + month / 10 % 10),
                  static_cast<char>('0' + month % 10), '\0'};
  return text;
}

// The test as a template argument, so that it is inlined: check reads
// every character of a year's log through it.
template <bool (*Good)(char)>
bool allOf(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), Good);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isKeyChar(char c) { return (c >= 'a' && c <= 'z') || isDigit(c); }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
// Printable ASCII without the blank, which parts the fields.
bool isValueChar(char c) { return c > ' ' && c <= '~'; }

bool isTime(std::string_view text) {
  if (text.size() != kTimeForm.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (kTimeForm[i] == 'd' ? !isDigit(text[i]) : text[i] != kTimeForm[i]) {
      return false;
    }
  }
  return true;
}

std::optional<long> entryNumber(std::string_view text) {
  // No sign and no leading zero: one number, one spelling.
  if (!allOf<isDigit>(text) || text[0] == '0') return std::nullopt;
  return base::wholeNumber(text, 1, std::numeric_limits<long>::max());
}

std::vector<std::string_view> splitBlanks(std::string_view line) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (;;) {
    std::size_t blank = line.find(' ', from);
    parts.push_back(line.substr(from, blank - from));
    if (blank == std::string_view::npos) return parts;
    from = blank + 1;
  }
}

LogEntry eventEntry(std::string event) {
  LogEntry entry;
  entry.event = std::move(event);
  return entry;
}

void addField(LogEntry& entry, std::string key, std::string value) {
  entry.fields.emplace_back(std::move(key), std::move(value));
}

// month=NN record=R sha256=D next=N receipts=X expenditures=Y
LogEntry recordEntry(std::string event, int month, long record,
                     const diskette::Record& bytes,
                     const JournalHeader& header) {
  LogEntry entry = eventEntry(std::move(event));
  addField(entry, "month", monthText(month));
  addField(entry, "record", std::to_string(record));
  addField(entry, "sha256", digestText(sha256(bytes)));
  addField(entry, "next", base::shortestDecimal(header.nextRecord));
  addField(entry, "receipts", base::shortestDecimal(header.totalReceipts));
  addField(entry, "expenditures",
           base::shortestDecimal(header.totalExpenditures));
  return entry;
}

// What `read` makes of the file `name`, open as kLogFileNumber only to
// read while it runs and closed again whatever happens; nullopt when the
// file is missing. The number is closed only once this opened it: a
// caller's own file 3 is not ours to close.
template <typename Read>
auto withFile(diskette::DataDiskette& diskette, std::string_view name,
              Read read) -> std::optional<decltype(read())> {
  try {
    diskette.openRecordFile(kLogFileNumber, name,
                            diskette::RecordAccess::kReadExisting);
  } catch (const base::DeviceError& error) {
    if (error.code() == base::ErrorCode::kFileNotFound) return std::nullopt;
    throw;
  }
  try {
    auto result = read();
    diskette.closeFile(kLogFileNumber);
    return result;
  } catch (const base::DeviceError&) {
    diskette.closeFile(kLogFileNumber);
    throw;
  }
}

// Bytes `from` to the end of the file open as kLogFileNumber, `from` a
// record boundary. The last record reads zero-padded; the file's length
// cuts it.
std::string bytesFrom(diskette::DataDiskette& diskette, long from,
                      long fileBytes) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(fileBytes - from));
  for (long r = from / kRecordBytes + 1; (r - 1) * kRecordBytes < fileBytes;
       ++r) {
    diskette::Record record = diskette.readRecord(kLogFileNumber, r);
    bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
  }
  bytes.resize(static_cast<std::size_t>(fileBytes - from));
  return bytes;
}

// A month's part of a begin entry: NEXT,RECEIPTS,EXPENDITURES,D with D
// over the bookings its header counts, or, where the header cannot count
// (MonthFault), "file,D" with D over the whole file.
std::string monthState(diskette::DataDiskette& diskette) {
  const long fileBytes = diskette.byteCount(kLogFileNumber);
  MonthExtent extent = measureMonth(
      diskette.readRecord(kLogFileNumber, kHeaderRecord), fileBytes);
  if (extent.fault != MonthFault::kNone) {
    return "file," + digestText(sha256(bytesFrom(diskette, 0, fileBytes)));
  }
  Sha256 counted;
  for (long r = kFirstBookingRecord; r <= extent.lastBooking; ++r) {
    counted.add(diskette.readRecord(kLogFileNumber, r));
  }
  return base::shortestDecimal(extent.header.nextRecord) + "," +
         base::shortestDecimal(extent.header.totalReceipts) + "," +
         base::shortestDecimal(extent.header.totalExpenditures) + "," +
         digestText(counted.finish());
}

// The begin entry for a drive whose log begins now.
LogEntry beginEntry(diskette::DataDiskette& diskette, const Digest& from) {
  LogEntry entry = eventEntry("begin");
  addField(entry, "from", digestText(from));
  for (int month = 1; month <= 12; ++month) {
    std::optional<std::string> state =
        withFile(diskette, journalFileName(monthNameOf(month)),
                 [&diskette] { return monthState(diskette); });
    if (state) addField(entry, "m" + monthText(month), *state);
  }
  const std::pair<const char*, std::string_view> centreFiles[] = {
      {"count", countFileName()},
      {"headings", headingFileName()},
      {"shortnames", shortNameFileName()}};
  for (const auto& [key, name] : centreFiles) {
    if (std::optional<Digest> digest = fileDigest(diskette, name)) {
      addField(entry, key, digestText(*digest));
    }
  }
  return entry;
}

// What append needs of the log as it stands.
struct LogEnd {
  /// The last whole entry's number and digest; nullopt when there is none.
  std::optional<std::pair<long, Digest>> last;
  /// What ends the log's last line where an append was cut short before
  /// its LF: the next entry goes on a line of its own.
  std::string_view lineEnd;
};

// A line's text: its bytes up to the LF, without a CR before it.
std::string_view lineText(std::string_view bytes) {
  if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
  return bytes;
}

// The last entry in `tail`, the log's bytes from some point on. Lines end
// at LF; a last piece without one is a line too, an entry where its text
// is whole. Where the tail starts inside the log, its first piece may be
// part of a line and is not looked at.
std::optional<std::pair<long, Digest>> lastEntryIn(std::string_view tail,
                                                   bool startsAtLine) {
  std::size_t end = tail.size();
  for (;;) {
    std::size_t lf =
        end == 0 ? std::string_view::npos : tail.rfind('\n', end - 1);
    if (lf == std::string_view::npos && !startsAtLine) return std::nullopt;
    std::size_t begin = lf == std::string_view::npos ? 0 : lf + 1;
    std::string_view line = lineText(tail.substr(begin, end - begin));
    if (std::optional<LogEntry> entry = parseEntry(line)) {
      return std::make_pair(entry->number, entryDigest(line));
    }
    if (lf == std::string_view::npos) return std::nullopt;
    end = lf;
  }
}

LogEnd readLogEnd(diskette::DataDiskette& diskette) {
  std::optional<LogEnd> end =
      withFile(diskette, changeLogFileName(), [&diskette] {
        LogEnd found;
        const long fileBytes = diskette.byteCount(kLogFileNumber);
        if (fileBytes == 0) return found;
        long records = kTailRecords;
        for (;;) {
          long fileRecords = (fileBytes + kRecordBytes - 1) / kRecordBytes;
          long from = std::max(0L, fileRecords - records) * kRecordBytes;
          std::string tail = bytesFrom(diskette, from, fileBytes);
          if (tail.back() == '\r') found.lineEnd = "\n";
          if (tail.back() != '\r' && tail.back() != '\n') {
            found.lineEnd = kLineEnd;
          }
          found.last = lastEntryIn(tail, from == 0);
          if (found.last || from == 0) return found;
          records *= 2;
        }
      });
  return end.value_or(LogEnd{});
}

// Appends `first` (and `second` where given) as the entries after `end`,
// in one append; returns the last one's digest.
Digest appendEntries(diskette::DataDiskette& diskette, const LogEnd& end,
                     const base::LocalTime& now, LogEntry first,
                     std::optional<LogEntry> second) {
  const std::string time = base::timeText(now, 'T', ':');
  long number = end.last ? end.last->first + 1 : 1;
  Digest previous = end.last ? end.last->second : Digest{};
  std::string bytes(end.lineEnd);
  for (LogEntry* entry : {&first, second ? &*second : nullptr}) {
    if (entry == nullptr) continue;
    entry->number = number++;
    entry->time = time;
    entry->previous = previous;
    std::string line = encodeEntry(*entry);
    previous = entryDigest(line);
    bytes += line;
    bytes += kLineEnd;
  }
  diskette.appendToFile(changeLogFileName(), bytes);
  return previous;
}

// The log's end, on a drive whose files are as a cut-off save of several
// files leaves them once finished: a begin entry must name the files
// readers find, and a commit record still on the drive is finished by the
// drive's next change only. An empty append is that change (and leaves a
// log without entries, as a missing one).
LogEnd logEndForAppend(diskette::DataDiskette& diskette) {
  LogEnd end = readLogEnd(diskette);
  if (!end.last) {
    diskette.appendToFile(changeLogFileName(), {});
  }
  return end;
}

}  // namespace

std::string_view changeLogFileName() { return "A:PROTOKOL"; }

Digest sha256(std::string_view bytes) {
  Sha256 hash;
  hash.add(bytes);
  return hash.finish();
}

Digest sha256(const diskette::Record& record) {
  Sha256 hash;
  hash.add(record);
  return hash.finish();
}

std::string digestText(const Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(kDigestTextLength);
  for (std::uint8_t byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  }
  return text;
}

std::optional<Digest> digestFromText(std::string_view text) {
  if (text.size() != kDigestTextLength) return std::nullopt;
  // By table: check turns two digests of each line of a year's log.
  static constexpr std::array<std::int8_t, 256> kNibble = [] {
    std::array<std::int8_t, 256> nibble{};
    nibble.fill(-1);
    for (int c = '0'; c <= '9'; ++c) nibble[c] = static_cast<std::int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) {
      nibble[c] = static_cast<std::int8_t>(c - 'a' + 10);
    }
    return nibble;
  }();
  Digest digest;
  int bad = 0;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const int high = kNibble[static_cast<unsigned char>(text[2 * i])];
    const int low = kNibble[static_cast<unsigned char>(text[2 * i + 1])];
    bad |= high | low;
    digest[i] = static_cast<std::uint8_t>((high & 0xF) << 4 | (low & 0xF));
  }
  if (bad < 0) return std::nullopt;
  return digest;
}

std::optional<std::string_view> LogEntry::value(std::string_view key) const {
  for (const auto& [k, v] : fields) {
    if (k == key) return std::string_view(v);
  }
  return std::nullopt;
}

std::string encodeEntry(const LogEntry& entry) {
  std::string line = std::to_string(entry.number);
  line += ' ';
  line += entry.time;
  line += ' ';
  line += entry.event;
  for (const auto& [key, value] : entry.fields) {
    line += ' ';
    line += key;
    line += '=';
    line += value;
  }
  line += ' ';
  line += kPrevious;
  line += digestText(entry.previous);
  return line;
}

std::optional<LogEntry> parseEntry(std::string_view line) {
  // Strict, so that a line that parses is exactly what encodeEntry writes
  // for it: one blank between the parts, nothing before or after.
  std::vector<std::string_view> parts = splitBlanks(line);
  if (parts.size() < 4) return std::nullopt;
  LogEntry entry;
  std::optional<long> number = entryNumber(parts[0]);
  if (!number || !isTime(parts[1]) || !allOf<isLower>(parts[2])) {
    return std::nullopt;
  }
  entry.number = *number;
  entry.time = parts[1];
  entry.event = parts[2];
  std::string_view previous = parts.back();
  if (!previous.starts_with(kPrevious)) return std::nullopt;
  std::optional<Digest> digest =
      digestFromText(previous.substr(kPrevious.size()));
  if (!digest) return std::nullopt;
  entry.previous = *digest;
  entry.fields.reserve(parts.size() - 4);
  for (std::size_t i = 3; i + 1 < parts.size(); ++i) {
    std::size_t equals = parts[i].find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    std::string_view key = parts[i].substr(0, equals);
    std::string_view value = parts[i].substr(equals + 1);
    if (!allOf<isKeyChar>(key) || key == "prev" || !allOf<isValueChar>(value)) {
      return std::nullopt;
    }
    entry.fields.emplace_back(key, value);
  }
  return entry;
}

Digest entryDigest(std::string_view line) { return sha256(line); }

LogEntry bookingEntry(int month, long record, const diskette::Record& bytes,
                      const JournalHeader& newHeader) {
  return recordEntry("booking", month, record, bytes, newHeader);
}

LogEntry carryEntry(int month, const diskette::Record& carryOver,
                    const JournalHeader& newHeader) {
  return recordEntry("carry", month, kFirstBookingRecord, carryOver, newHeader);
}

LogEntry deleteEntry(int month, int year, std::string_view keptFolder,
                     const Digest& fileDigest) {
  LogEntry entry = eventEntry("delete");
  addField(entry, "month", monthText(month));
  addField(entry, "year", std::to_string(year));
  addField(entry, "kept",
           keptFolder.empty() ? std::string("-") : std::string(keptFolder));
  addField(entry, "sha256", digestText(fileDigest));
  return entry;
}

LogEntry centresEntry(
    const std::vector<std::pair<std::string, Digest>>& files) {
  LogEntry entry = eventEntry("centres");
  for (const auto& [key, digest] : files) {
    addField(entry, key, digestText(digest));
  }
  return entry;
}

namespace {

// The carry-over's date as a value of the line, which allows no blank and
// only printable ASCII: the date field's bytes without their trailing
// blanks, any other byte as "?", and "-" for a date never typed (entry
// accepts an empty one).
std::string dateValue(std::string_view date) {
  std::string text(date.substr(0, std::min(date.size(), layout::kDateLength)));
  text.erase(text.find_last_not_of(' ') + 1);
  for (char& c : text) {
    if (c <= ' ' || c > '~') c = '?';
  }
  return text.empty() ? "-" : text;
}

}  // namespace

LogEntry changeEntry(int month, const RunningTotals& totals,
                     std::string_view date) {
  LogEntry entry = eventEntry("change");
  addField(entry, "month", monthText(month));
  addField(entry, "receipts", base::shortestDecimal(totals.receipts));
  addField(entry, "expenditures", base::shortestDecimal(totals.expenditures));
  addField(entry, "date", dateValue(date));
  return entry;
}

std::optional<Digest> fileDigest(diskette::DataDiskette& diskette,
                                 std::string_view name) {
  return withFile(diskette, name, [&diskette] {
    return sha256(bytesFrom(diskette, 0, diskette.byteCount(kLogFileNumber)));
  });
}

Digest linesDigest(const std::vector<std::string>& lines) {
  Sha256 hash;
  for (const std::string& line : lines) {
    hash.add(line);
    hash.add(kLineEnd);
  }
  return hash.finish();
}

Digest ChangeLog::append(const base::LocalTime& now, LogEntry entry) {
  LogEnd end = logEndForAppend(*diskette_);
  if (end.last) {
    return appendEntries(*diskette_, end, now, std::move(entry), std::nullopt);
  }
  return appendEntries(*diskette_, end, now, beginEntry(*diskette_, Digest{}),
                       std::move(entry));
}

Digest ChangeLog::continueFrom(const base::LocalTime& now, const Digest& from) {
  LogEnd end = logEndForAppend(*diskette_);
  if (end.last) {
    LogEntry entry = eventEntry("continue");
    addField(entry, "from", digestText(from));
    return appendEntries(*diskette_, end, now, std::move(entry), std::nullopt);
  }
  return appendEntries(*diskette_, end, now, beginEntry(*diskette_, from),
                       std::nullopt);
}

bool ChangeLog::continuesFrom(const Digest& from) {
  const std::vector<LogLine> lines = readChangeLog(*diskette_);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (!line->entry) continue;
    const LogEntry& entry = *line->entry;
    if (entry.event != "begin" && entry.event != "continue") continue;
    return entry.value("from") == digestText(from);
  }
  return false;
}

std::optional<Digest> ChangeLog::lastDigest() {
  LogEnd end = readLogEnd(*diskette_);
  if (!end.last) return std::nullopt;
  return end.last->second;
}

void forEachLogLine(diskette::DataDiskette& diskette,
                    const std::function<bool(std::string_view)>& each) {
  withFile(diskette, changeLogFileName(), [&diskette, &each] {
    const long bytes = diskette.byteCount(kLogFileNumber);
    std::string line;
    bool more = true;
    for (long r = 1; more && (r - 1) * kRecordBytes < bytes; ++r) {
      const diskette::Record record = diskette.readRecord(kLogFileNumber, r);
      std::string_view piece(
          reinterpret_cast<const char*>(record.data()),
          static_cast<std::size_t>(
              std::min(kRecordBytes, bytes - (r - 1) * kRecordBytes)));
      for (std::size_t end;
           more && (end = piece.find('\n')) != std::string_view::npos;) {
        line.append(piece.substr(0, end));
        more = each(lineText(line));
        line.clear();
        piece.remove_prefix(end + 1);
      }
      line.append(piece);
    }
    const std::string_view last = lineText(line);
    if (more && !last.empty()) each(last);
    return true;
  });
}

long changeLogBytes(diskette::DataDiskette& diskette) {
  return withFile(diskette, changeLogFileName(),
                  [&diskette] { return diskette.byteCount(kLogFileNumber); })
      .value_or(0);
}

std::vector<LogLine> readChangeLog(diskette::DataDiskette& diskette) {
  std::optional<std::string> bytes =
      withFile(diskette, changeLogFileName(), [&diskette] {
        return bytesFrom(diskette, 0, diskette.byteCount(kLogFileNumber));
      });
  std::vector<LogLine> lines;
  if (!bytes) return lines;
  std::string_view rest = *bytes;
  while (!rest.empty()) {
    std::size_t lf = std::min(rest.find('\n'), rest.size());
    LogLine line;
    line.text = lineText(rest.substr(0, lf));
    line.entry = parseEntry(line.text);
    lines.push_back(std::move(line));
    rest.remove_prefix(std::min(lf + 1, rest.size()));
  }
  return lines;
}

}  // namespace books
