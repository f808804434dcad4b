/*
 * Replays the change log line by line into the state it leaves for the month and cost-centre
 * files, for LogCheck to compare with the drive. line() parses a text, has follow() check its
 * number and digest against the entry before, and then has apply() pass it to the handler for its
 * event. Beside the present state the handlers keep the one before the last change, because an
 * entry is written ahead of its change and a power cut can leave the file behind. What is wrong
 * goes to findings_, what a cut or a change of diskette explains to notes_. Lines must come in log
 * order, and end() after the last of them.
 */
#include "reports/log_replay.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace reports {
namespace {

// What the first whole entry must name as its previous digest, and what "from" holds in a begin
// entry that continues no other log.
constexpr books::Digest kNoDigest{};
// A begin entry's month whose header cannot count: "file," and the
// digest over the whole file.
constexpr std::string_view kWholeFile = "file,";
// The position of a key is the file's index in centres_ and centresBefore_. It has to keep the
// order of CentreFile in log_check.h, whose values LogCheck uses as the same index.
constexpr std::string_view kCentreKeys[kLoggedCentreFiles] = {
    "count", "headings", "shortnames"};

// Takes a text only when the number fills it to its end: "12" gives 12, while "12x", " 12" and an
// empty text give nullopt. std::from_chars ignores the locale, so the decimal sign is a point on
// every machine.
template <typename Number>
std::optional<Number> numberOf(std::string_view text) {
  Number value{};
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end || text.empty()) return std::nullopt;
  return value;
}

// "01" to "12".
std::optional<int> monthOf(std::string_view text) {
  // The length is tested apart from the value, since "1" and "012" would pass as numbers. "-1" has
  // two characters and falls to the range test.
  if (text.size() != 2) return std::nullopt;
  std::optional<int> month = numberOf<int>(text);
  if (!month || *month < 1 || *month > 12) return std::nullopt;
  return month;
}

// The fields of an entry as the program writes them; each read says what
// is missing, so that a wrong entry is named with it.
class Fields {
 public:
  // Keeps a reference, so the entry must outlive this object.
  explicit Fields(const books::LogEntry& entry) : entry_(entry) {}

  std::optional<int> month() {
    // A missing key is read as an empty text, which monthOf refuses, so missing and malformed end
    // in the same way.
    return check(monthOf(entry_.value("month").value_or("")), "month");
  }
  std::optional<long> number(std::string_view key) {
    return check(numberOf<long>(entry_.value(key).value_or("")), key);
  }
  std::optional<double> amount(std::string_view key) {
    return check(numberOf<double>(entry_.value(key).value_or("")), key);
  }
  std::optional<books::Digest> digest(std::string_view key) {
    return check(books::digestFromText(entry_.value(key).value_or("")), key);
  }
  /// The first field that is missing or wrong; empty when none is.
  const std::string& wrong() const { return wrong_; }

 private:
  template <typename T>
  std::optional<T> check(std::optional<T> value, std::string_view key) {
    // Keeps the first failure and lets later reads go on. A handler can thus read its fields in a
    // row and test wrong() once; when that is empty, each optional read so far holds a value.
    if (!value && wrong_.empty()) wrong_ = std::string(key);
    return value;
  }

  const books::LogEntry& entry_;
  std::string wrong_;
};

// mNN=NEXT,RECEIPTS,EXPENDITURES,D of a begin entry.
struct BegunMonth {
  // The record the header names for the next booking; the digest covers the records from the first
  // booking up to the one before it.
  long next;
  double receipts;
  double expenditures;
  books::Digest digest;
};

// Cuts at the first three commas and leaves the rest to the digest. "5,120.5,80,D" gives next 5,
// receipts 120.5 and expenditures 80, with D over records 2 to 4. Nullopt when a part is missing
// or malformed, or next is out of range.
std::optional<BegunMonth> begunMonth(std::string_view value) {
  std::string_view parts[4];
  for (int i = 0; i < 3; ++i) {
    std::size_t comma = value.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    parts[i] = value.substr(0, comma);
    value.remove_prefix(comma + 1);
  }
  parts[3] = value;
  std::optional<long> next = numberOf<long>(parts[0]);
  std::optional<double> receipts = numberOf<double>(parts[1]);
  std::optional<double> expenditures = numberOf<double>(parts[2]);
  std::optional<books::Digest> digest = books::digestFromText(parts[3]);
  if (!next || !receipts || !expenditures || !digest) return std::nullopt;
  // A new file's header counts 0 for the first booking's record.
  if (*next == 0) next = books::kFirstBookingRecord;
  // The bound matters beyond this entry: next becomes the month's baseNext, which is subtracted
  // from record numbers to index its records.
  if (*next < books::kFirstBookingRecord || *next > books::kLastNextRecord) {
    return std::nullopt;
  }
  return BegunMonth{*next, *receipts, *expenditures, *digest};
}

// The cost-centre file an entry's key names; nullopt for no such key.
std::optional<int> centreFileOf(std::string_view key) {
  for (int file = 0; file < kLoggedCentreFiles; ++file) {
    if (kCentreKeys[file] == key) return file;
  }
  return std::nullopt;
}

// Lines count from 1, those that are no entry included, so the number fits the log as an editor
// shows it.
std::string lineName(long line) { return "Zeile " + std::to_string(line); }

}  // namespace

std::string entryName(long number) {
  return "Eintrag Nr. " + std::to_string(number);
}

// The state before comes from one of two places. An ordinary booking leaves its old header values
// in headerBefore_, and the state is rebuilt from the present one; other changes leave a whole
// copy in monthsBefore_, or nothing. headerBefore_ goes first, so whoever fills monthsBefore_ has
// to clear it.
std::optional<LoggedMonth> LogReplay::monthBefore(int month) const {
  const std::optional<Header>& header = headerBefore_[month - 1];
  if (!header) return monthsBefore_[month - 1];
  LoggedMonth before = months_[month - 1];
  // Drops the record booked last: with baseNext 5, records 5 to 7 held and an old next of 7, two
  // stay, 5 and 6. The lower bound of 0 keeps a negative difference from turning into a huge size.
  before.records.resize(
      static_cast<std::size_t>(std::max(0L, header->next - before.baseNext)));
  before.next = header->next;
  before.receipts = header->receipts;
  before.expenditures = header->expenditures;
  before.entry = header->entry;
  return before;
}

// The subject of the sentence in which LogCheck says that a change has not reached its file. After
// a begin entry, or a booking into an earlier record, there is no such change to name and the
// general words serve.
std::string LogReplay::lastChange(int month) const {
  switch (lastEvent_[month - 1]) {
    case Event::kBooking:
      return "die Buchung in Satz " +
             std::to_string(months_[month - 1].lastBooking());
    case Event::kCarry:
      return "der Übertrag auf die neue Diskette";
    case Event::kDelete:
      return "die Löschung";
    case Event::kNone:
    case Event::kBegin:
      break;
  }
  return "der letzte Eintrag";
}

void LogReplay::line(std::string_view text) {
  ++lines_;
  std::optional<books::LogEntry> entry = books::parseEntry(text);
  if (!entry) {
    // Only the first of several such lines in a row is told: the chain
    // goes on from the entry before them all.
    if (tornLine_ == 0) tornLine_ = lines_;
    return;
  }
  ++wholeEntries_;
  // follow() goes first because booking() reads the chainBroken_ it sets. last_ is replaced after
  // both, since follow() and apply() still need it to mean the entry before this one.
  follow(*entry, books::entryDigest(text));
  apply(*entry);
  last_ = std::move(entry);
}

void LogReplay::follow(const books::LogEntry& entry,
                       const books::Digest& digest) {
  // entries_ is the number of the last whole entry, not a count of them; after a break it takes
  // over whatever number the log goes on with.
  const long expected = entries_ + 1;
  const bool numberFollows = entry.number == expected;
  const bool chains = entry.previous == (last_ ? lastDigest_ : kNoDigest);
  // Set anew for each whole entry, so that booking() stays silent about a wrong record when the
  // break has been told here.
  chainBroken_ = !numberFollows || !chains;
  if (tornLine_ == 0 && !chainBroken_) [[likely]] {
    entries_ = entry.number;
    lastDigest_ = digest;
    return;
  }
  const std::string name = entryName(entry.number);
  if (tornLine_ != 0) {
    // Entry 4, a line cut short, then entry 5 naming the digest of 4: nothing was lost and a note
    // is enough. Were the next one number 6, or its digest another, the line could hide an entry,
    // and it becomes a finding.
    if (numberFollows && chains) {
      notes_.push_back(
          {0, lineName(tornLine_) +
                  " des Protokolls ist kein ganzer Eintrag, ein Stromausfall "
                  "hat sie beim Schreiben abgeschnitten; " +
                  name + " danach schließt an den Eintrag davor an."});
    } else {
      findings_.push_back(
          {0, lineName(tornLine_) + " des Protokolls ist kein Eintrag, und " +
                  name +
                  " danach schließt nicht an den Eintrag davor an: die Kette "
                  "bricht ab " +
                  lineName(tornLine_) + "."});
    }
    // Told now; a later line that is no entry has to be remembered afresh, and end() must not
    // report this one again.
    tornLine_ = 0;
  } else if (!numberFollows || !chains) {
    std::string why;
    if (!numberFollows) {
      why = "er trägt die Nummer " + std::to_string(entry.number) + " statt " +
            std::to_string(expected);
    }
    if (!chains) {
      if (!why.empty()) why += ", und ";
      why += last_ ? "er nennt nicht den Digest des Eintrags davor"
                   : "er nennt einen Eintrag davor, den es nicht gibt";
    }
    findings_.push_back({0, "Die Kette des Protokolls bricht bei " + name +
                                " (" + lineName(lines_) + "): " + why + "."});
  }
  // Whatever broke, the entries after this one are checked against it.
  entries_ = entry.number;
  lastDigest_ = digest;
}

void LogReplay::end() {
  if (tornLine_ == 0) return;
  if (tornLine_ == lines_) {
    notes_.push_back({0, "Die letzte Zeile des Protokolls (" +
                             lineName(tornLine_) +
                             ") ist kein ganzer Eintrag; ein Stromausfall hat "
                             "sie beim Schreiben abgeschnitten."});
  } else {
    findings_.push_back(
        {0, "Die Zeilen ab " + lineName(tornLine_) +
                " am Ende des Protokolls sind keine Einträge."});
  }
  tornLine_ = 0;
}

void LogReplay::apply(const books::LogEntry& entry) {
  // Meant for an entry that carries number 1; a first whole entry with another number is left to
  // follow(). The entry is applied all the same.
  if (!last_ && entry.number == 1 && entry.event != "begin") {
    findings_.push_back(
        {0,
         "Das Protokoll beginnt nicht mit dem Stand der Dateien "
         "(„begin“), sondern mit " +
             entryName(entry.number) + "."});
  }
  if (entry.event == "begin") {
    begin(entry);
  } else if (entry.event == "booking") {
    booking(entry, false);
  } else if (entry.event == "carry") {
    booking(entry, true);
  } else if (entry.event == "delete") {
    deletion(entry);
  } else if (entry.event == "centres") {
    centres(entry);
  } else if (entry.event == "continue") {
    std::optional<books::Digest> from =
        books::digestFromText(entry.value("from").value_or(""));
    if (!from) return wrongEntry(entry, "from");
    // Changes no month: the digest belongs to a log on another diskette, and the note gives it for
    // comparing by hand.
    notes_.push_back({0, "Mit " + entryName(entry.number) +
                             " setzt das Protokoll das einer vollen Diskette "
                             "fort, deren letzter Eintrag den SHA-256 " +
                             books::digestText(*from) + " hat."});
  } else if (entry.event == "change") {
    Fields fields(entry);
    std::optional<int> month = fields.month();
    if (!month) return wrongEntry(entry, fields.wrong());
    // The note carries its month, unlike those about the log itself, so LogCheck drops it when
    // another month is asked for.
    notes_.push_back({*month, "Mit " + entryName(entry.number) +
                                  " geht der Monat auf einer neuen Diskette "
                                  "weiter, diese war voll."});
  } else {
    findings_.push_back({0, entryName(entry.number) +
                                " nennt ein Ereignis, das das Programm nicht "
                                "schreibt („" +
                                entry.event + "“)."});
  }
}

// Reports and nothing more; the caller returns. The entry stays a link of the chain, as follow()
// has already taken its number and digest. booking() and deletion() come here before they touch
// any state, whereas begin() and centres() go field by field and keep what they applied before the
// wrong one.
void LogReplay::wrongEntry(const books::LogEntry& entry,
                           std::string_view what) {
  findings_.push_back({0, entryName(entry.number) +
                              " ist keiner, wie ihn das "
                              "Programm schreibt: „" +
                              std::string(what) + "=“ fehlt oder ist falsch."});
}

void LogReplay::begin(const books::LogEntry& entry) {
  // A second begin is reported and then replayed too, so the months and files it names start again
  // from what it says.
  if (last_) {
    findings_.push_back({0, entryName(entry.number) +
                                " beginnt das Protokoll ein zweites Mal."});
  }
  std::optional<books::Digest> from =
      books::digestFromText(entry.value("from").value_or(""));
  if (!from) return wrongEntry(entry, "from");
  if (*from != kNoDigest) {
    notes_.push_back({0,
                      "Das Protokoll setzt das einer vollen Diskette "
                      "fort, deren letzter Eintrag den SHA-256 " +
                          books::digestText(*from) + " hat."});
  }
  for (const auto& [key, value] : entry.fields) {
    if (key == "from") continue;
    // Month keys look like "m01"; no cost-centre key has three characters, so the two kinds cannot
    // be confused.
    if (key.size() == 3 && key[0] == 'm') {
      std::optional<int> month = monthOf(std::string_view(key).substr(1));
      if (!month) return wrongEntry(entry, key);
      LoggedMonth& m = replaceMonth(*month);
      // Takes back the copy replaceMonth() just made. A begin entry writes down what it found and
      // changes no file, so there is no earlier state that a cut could have left.
      monthsBefore_[*month - 1].reset();
      lastEvent_[*month - 1] = Event::kBegin;
      m.entry = entry.number;
      if (value.starts_with(kWholeFile)) {
        std::optional<books::Digest> digest = books::digestFromText(
            std::string_view(value).substr(kWholeFile.size()));
        if (!digest) return wrongEntry(entry, key);
        // Without a usable header there are no records or totals to follow, and LogCheck compares
        // the digest over the whole file instead.
        m.kind = LoggedMonth::Kind::kWhole;
        m.fileDigest = *digest;
        continue;
      }
      std::optional<BegunMonth> begun = begunMonth(value);
      if (!begun) return wrongEntry(entry, key);
      m.kind = LoggedMonth::Kind::kBooked;
      // Records below baseNext are known through the one base digest, and records starts empty at
      // baseNext. With next 5, the digest stands for 2 to 4 and records[0] will be record 5; with
      // next 2 there is no booking yet and LogCheck asks for no base.
      m.baseNext = m.next = begun->next;
      m.baseDigest = begun->digest;
      m.baseEntry = entry.number;
      m.receipts = begun->receipts;
      m.expenditures = begun->expenditures;
      continue;
    }
    std::optional<int> file = centreFileOf(key);
    std::optional<books::Digest> digest = books::digestFromText(value);
    if (!file || !digest) return wrongEntry(entry, key);
    // The true marks a file that was found, not saved, by this entry; LogCheck words its finding
    // accordingly.
    centres_[*file] = {digest, entry.number, true};
    centresBefore_[*file].reset();
  }
}

// Moves the present state to monthsBefore_ and hands back a fresh one for the caller to fill. The
// header values must go as well, or monthBefore() would prefer them and rebuild from the wrong
// state.
LoggedMonth& LogReplay::replaceMonth(int month) {
  monthsBefore_[month - 1] = std::move(months_[month - 1]);
  headerBefore_[month - 1].reset();
  months_[month - 1] = LoggedMonth{};
  return months_[month - 1];
}

void LogReplay::booking(const books::LogEntry& entry, bool carry) {
  Fields fields(entry);
  std::optional<int> month = fields.month();
  std::optional<long> record = fields.number("record");
  std::optional<books::Digest> digest = fields.digest("sha256");
  std::optional<long> next = fields.number("next");
  std::optional<double> receipts = fields.amount("receipts");
  std::optional<double> expenditures = fields.amount("expenditures");
  if (!fields.wrong().empty()) return wrongEntry(entry, fields.wrong());
  // A booking moves the header on by exactly one record, and a carry opens a new file, so it has
  // to stand in the first booking record.
  if (*next != *record + 1 || *record < books::kFirstBookingRecord ||
      *record > books::kLastBookingRecord ||
      (carry && *record != books::kFirstBookingRecord)) {
    return wrongEntry(entry, *next != *record + 1 ? "next" : "record");
  }
  const int i = *month - 1;
  LoggedMonth* m = &months_[i];
  const bool booked = m->kind == LoggedMonth::Kind::kBooked;
  bool again = false;
  if (carry) {
    // The same carry a second time (a change finished again after a cut)
    // keeps the state before the first.
    again = booked && lastEvent_[i] == Event::kCarry &&
            m->records.size() == 1 && m->records[0].digest == *digest &&
            m->receipts == *receipts && m->expenditures == *expenditures;
    if (!again) m = &replaceMonth(*month);
    m->kind = LoggedMonth::Kind::kBooked;
    m->records.clear();
  } else if (!booked) {
    // A booking into a month the log has no file of: journal entry made
    // the file, empty, before the entry.
    m = &replaceMonth(*month);
    m->kind = LoggedMonth::Kind::kBooked;
    LoggedMonth empty = *m;
    // The state before is an empty month file, not a missing one, and bears this entry's number so
    // that a message about it has an entry to name.
    empty.entry = entry.number;
    monthsBefore_[i] = std::move(empty);
  } else if (lastEvent_[i] == Event::kBooking && *record == m->lastBooking() &&
             *record >= m->baseNext && !m->records.empty()) {
    // The booking before never reached the header, and journal entry
    // wrote the record again: the state before stays the one before that
    // first attempt.
    again = true;
    // Entry 8 books record 5, then entry 9 books record 5 again: the digest of 8 goes, that of 9
    // takes its place below, and the state before still has next 5. The test for the next record
    // is skipped, since next is already 6.
    m->records.pop_back();
  } else {
    // Four values instead of a copy of the month: copying the records at every booking would make
    // the replay's cost grow with the square of their number.
    headerBefore_[i] = Header{m->next, m->receipts, m->expenditures, m->entry};
    monthsBefore_[i].reset();
  }
  if (!again && *record != m->next) {
    // Journal entry books only into the header's next record: the entries
    // are not the program's, or not in its order (which the chain tells
    // already, where it broke here).
    if (!chainBroken_) {
      findings_.push_back(
          {*month, entryName(entry.number) + " bucht in Satz " +
                       std::to_string(*record) +
                       ", nach den Einträgen davor ist aber Satz " +
                       std::to_string(m->next) + " der nächste."});
    }
    // Out of order, there is no telling which state came before, so LogCheck gets none to fall
    // back on.
    headerBefore_[i].reset();
    monthsBefore_[i].reset();
    lastEvent_[i] = Event::kNone;
    // With baseNext 4 and next 9, a booking into record 6 replaces records[2] and leaves next and
    // the totals alone. A record below baseNext lies under the base digest and has no slot of its
    // own.
    if (*record < m->next) {
      // An earlier record: it stands where it says, the header stays the
      // one of the entries after it.
      if (*record >= m->baseNext) {
        m->records[static_cast<std::size_t>(*record - m->baseNext)] = {
            *digest, entry.number};
      }
      return;
    }
    // Records skipped: nothing to compare them with.
    m->records.resize(static_cast<std::size_t>(*record - m->baseNext));
  }
  // records holds exactly *record - baseNext elements here, so the push puts the booking at the
  // index LogCheck reads. With baseNext and next both 5, a booking into record 8 first gets three
  // blank slots for 5 to 7 and then lands at index 3.
  m->records.push_back({*digest, entry.number});
  m->next = *next;
  m->receipts = *receipts;
  m->expenditures = *expenditures;
  m->entry = entry.number;
  lastEvent_[i] = carry ? Event::kCarry : Event::kBooking;
}

void LogReplay::deletion(const books::LogEntry& entry) {
  Fields fields(entry);
  std::optional<int> month = fields.month();
  std::optional<books::Digest> digest = fields.digest("sha256");
  if (!fields.wrong().empty()) return wrongEntry(entry, fields.wrong());
  const int i = *month - 1;
  // The same deletion a second time keeps the state before the first.
  const bool again = months_[i].kind == LoggedMonth::Kind::kDeleted &&
                     months_[i].fileDigest == *digest;
  // A repeated deletion updates the entry number alone: with entries 12 and 13 deleting the same
  // contents, messages name 13 and monthBefore() still gives the month as it was ahead of 12.
  LoggedMonth& m = again ? months_[i] : replaceMonth(*month);
  m.kind = LoggedMonth::Kind::kDeleted;
  // The digest of the file that was to go. If a file with these bytes is still there, LogCheck
  // makes it a note; other contents are a finding.
  m.fileDigest = *digest;
  m.entry = entry.number;
  lastEvent_[i] = Event::kDelete;
}

void LogReplay::centres(const books::LogEntry& entry) {
  if (entry.fields.empty()) return wrongEntry(entry, "count");
  for (const auto& [key, value] : entry.fields) {
    std::optional<int> file = centreFileOf(key);
    std::optional<books::Digest> digest = books::digestFromText(value);
    if (!file || !digest) return wrongEntry(entry, key);
    // The same contents saved again keep the state before: a save
    // finished a second time after a cut, or one that changed nothing.
    if (centres_[*file].digest != digest) {
      // For a file the log had not named, the copy holds no digest. A file still missing after its
      // first save then equals the state before, and LogCheck gives a note instead of a finding.
      centresBefore_[*file] = centres_[*file];
    }
    // The entry number moves on even when the contents are the same, so messages name the latest
    // save.
    centres_[*file] = {digest, entry.number, false};
  }
}

}  // namespace reports
