/*
 * Turns the books into the tables of the data export, each with its file name, description,
 * columns and finished data text. Bookings are collected call by call in an object that hands over
 * its table at the end; every other table is built by one function. All rows go through one record
 * writer, which sets delimiters and line ends, so the calls for a row must follow the order of the
 * table's columns. Deleted months are picked out of the change log, and the number of their log
 * entry links them to their bookings.
 */
#include "reports/audit_tables.h"

#include <algorithm>
#include <cassert>
#include <charconv>

#include "books/booking_dates.h"
#include "books/exact_decimal.h"
#include "reports/export_text.h"
#include "reports/windows_1252.h"

namespace reports {
namespace {

using T = AuditType;

// Pads a single digit with a zero, 3 to "03"; two digits stay as they are.
std::string twoDigits(int value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

// DD.MM.YYYY, the one date form of the tables.
std::string dateText(int year, int month, int day) {
  // The year is filled with zeros to four places, 987 to "0987". The minimum keeps the unsigned
  // subtraction from wrapping round when the year has more than four characters.
  std::string yearText = std::to_string(year);
  return twoDigits(day) + "." + twoDigits(month) + "." +
         std::string(4 - std::min<std::size_t>(4, yearText.size()), '0') +
         yearText;
}

// The fields of one record after another, each checked against the
// table's columns in a debug build.
class RecordWriter {
 public:
  // Keeps a reference, so the table must outlive the writer. One writer can serve several rows,
  // provided that end() closes each of them.
  explicit RecordWriter(AuditTable& table) : table_(table) {}

  void number(long value) { field(std::to_string(value)); }
  // Takes a number already written with its decimal comma; it goes out unquoted.
  void decimal(const std::string& text) { field(text); }
  // Still counts as a field and gets its delimiter, so the columns after it keep their places.
  void empty() { field({}); }
  void date(int year, int month, int day) { field(dateText(year, month, day)); }
  /// An ASCII or Windows-1252 text.
  void text(std::string_view bytes) {
    std::string quoted;
    appendQuoted(quoted, bytes);
    field(quoted);
  }
  /// A field of the books: code page 437 without its filling blanks.
  void booksText(std::string_view cp437) {
    // The length 2 is given because the literal would otherwise end at its zero byte. Only the end
    // is trimmed: "Miete   " becomes "Miete", blanks inside stay, and a field of nothing but
    // filling becomes an empty text.
    std::size_t end = cp437.find_last_not_of(std::string_view(" \0", 2));
    std::string_view shown =
        end == std::string_view::npos ? "" : cp437.substr(0, end + 1);
    std::string missing;
    text(windows1252Of(shown, missing));
    noteMissing(missing);
  }
  /// A key of the books (VAT key, allocation key) without blanks at either
  /// end: journal entry puts a one-digit cost centre right, as " 1".
  void booksKey(std::string_view cp437) {
    // Cuts the front only and leaves the end to booksText, so " 1" and "1 " both come out as "1".
    std::size_t first = cp437.find_first_not_of(' ');
    booksText(first == std::string_view::npos ? "" : cp437.substr(first));
  }
  // Has to follow the last field of every row. It ends the line, counts the record and sets the
  // field count back to 0, without which the next row would begin with a delimiter.
  void end() {
    assert(fields_ == table_.columns.size());
    table_.data += "\r\n";
    ++table_.records;
    fields_ = 0;
  }

 private:
  void field(const std::string& text) {
    // The delimiter goes before each field except the first, so the 16 fields of a booking get 15
    // semicolons and none trails at the end.
    if (fields_ > 0) table_.data += ';';
    table_.data += text;
    ++fields_;
  }
  void noteMissing(const std::string& missing) {
    // Each character once: one code point is one to four bytes.
    for (std::size_t i = 0; i < missing.size();) {
      // In UTF-8 the bytes after the first of a character have 10 as their top two bits. The loop
      // takes them in: for CE A3 the second byte passes the test, and both are kept together as
      // one character.
      std::size_t length = 1;
      while (i + length < missing.size() &&
             (static_cast<unsigned char>(missing[i + length]) & 0xC0) == 0x80) {
        ++length;
      }
      std::string one = missing.substr(i, length);
      if (table_.missing.find(one) == std::string::npos) table_.missing += one;
      i += length;
    }
  }

  AuditTable& table_;
  std::size_t fields_ = 0;
};

// A month or a year of the log's fields; nullopt for anything else.
std::optional<int> fieldNumber(std::optional<std::string_view> text) {
  int value = 0;
  if (!text) return std::nullopt;
  // The number must use up the whole text: "03" gives 3, while "3a" and an empty text give
  // nullopt. A minus sign is accepted, so callers check the range themselves.
  auto [end, error] =
      std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) {
    return std::nullopt;
  }
  return value;
}

// A rate in tenths of a per cent with its one decimal: "19,0", "5,5".
std::string rateDecimal(int tenths) {
  // Expects 0 or more, since the remainder of a negative number would bring its own minus sign
  // behind the comma.
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

struct LogTime {
  int year = 0, month = 0, day = 0;
  // A view into the text that was taken apart, good only as long as that text lives.
  std::string_view clock;
};

// The log's "2026-03-28T17:05:09" taken apart; nullopt when the text is
// not of that form.
std::optional<LogTime> logTime(std::string_view time) {
  // Reads exactly `count` digits from position `at` and fails at the first other character or at
  // the end of the text.
  auto digits = [time](std::size_t at, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (i >= time.size() || time[i] < '0' || time[i] > '9') return false;
      value = value * 10 + (time[i] - '0');
    }
    return true;
  };
  LogTime t;
  int unused = 0;
  // The length is tested first, since the fixed positions after it may be read only in a text that
  // is long enough.
  bool sound = time.size() == 19 && time[4] == '-' && time[7] == '-' &&
               time[10] == 'T' && digits(0, 4, t.year) &&
               digits(5, 2, t.month) && digits(8, 2, t.day) &&
               digits(11, 2, unused) && t.month >= 1 && t.month <= 12 &&
               t.day >= 1 && t.day <= 31;
  if (!sound) return std::nullopt;
  // Everything behind the "T", so "17:05:09" in the example above.
  t.clock = time.substr(11);
  return t;
}

// A log time as the day and the time of a record; where it is not of the
// log's form, no day and the text as it stands.
void writeLogDate(RecordWriter& out, std::string_view time) {
  // Both branches fill two columns, which keeps the row complete even when the time cannot be
  // read.
  if (std::optional<LogTime> t = logTime(time)) {
    out.date(t->year, t->month, t->day);
    out.text(t->clock);
  } else {
    out.empty();
    out.text(time);
  }
}

// Fills a single column, for tables that have no column for the time of day.
void writeLogDay(RecordWriter& out, std::string_view time) {
  if (std::optional<LogTime> t = logTime(time)) {
    out.date(t->year, t->month, t->day);
  } else {
    out.empty();
  }
}

// AuditBookings::booking writes its fields in exactly this order, so the two must change together.
// Month and record alone would not be a unique key: a month deleted and entered again has the same
// record numbers twice, and the deletion's entry number tells them apart.
const std::vector<AuditColumn> kBookingColumns = {
    {"Monat", "Monat der Monatsdatei, 1 bis 12", T::kNumeric, 0, true},
    {"Satz", "Satznummer in der Monatsdatei (Satz 1 ist der Kopf)", T::kNumeric,
     0, true},
    {"Loeschung",
     "Eintrag des Änderungsprotokolls, der die Monatsdatei gelöscht hat; 0 "
     "für eine Monatsdatei auf dem Laufwerk",
     T::kNumeric, 0, true},
    {"Datum", "Buchungsdatum", T::kDate},
    {"Datum_erfasst", "Datum, wie es erfasst wurde", T::kAlphaNumeric},
    {"Beleg", "Belegnummer", T::kAlphaNumeric},
    {"Text", "Buchungstext", T::kAlphaNumeric},
    {"Art", "E = Einnahme, A = Ausgabe", T::kAlphaNumeric},
    {"Betrag", "Bruttobetrag in Euro", T::kNumeric, 2},
    {"USt_Schluessel", "Umsatzsteuer-Schlüssel 0 bis 3", T::kAlphaNumeric},
    {"USt_Satz", "Steuersatz des Schlüssels im Monat, in Prozent", T::kNumeric,
     1},
    {"USt_Betrag", "Umsatzsteuer in Euro", T::kNumeric, 2},
    {"Kostenstelle",
     "Aufteilungsschlüssel: Nummer der Kostenstelle einer Ausgabe, * "
     "aufgeteilt",
     T::kAlphaNumeric},
    {"Zuordnung", "Zuordnung", T::kAlphaNumeric},
    {"Geloescht_am", "Tag der Löschung der Monatsdatei", T::kDate},
    {"Aufbewahrt_in", "Ordner, in dem die gelöschte Monatsdatei aufbewahrt ist",
     T::kAlphaNumeric},
};

}  // namespace

// Brings an amount to exactly two decimals with a comma: "12" becomes "12,00", and "12.5" gets 2 +
// 3 - 4 = 1 zero and becomes "12,50". The padding relies on exactAmount giving no more than two
// decimals.
std::string auditAmount(double value) {
  std::string text = books::exactAmount(books::ExactSum(value).cents());
  std::size_t point = text.find('.');
  if (point == std::string::npos) return text + ",00";
  text[point] = ',';
  text.append(point + 3 - text.size(), '0');
  return text;
}

AuditBookings::AuditBookings(int year, const books::VatRates& rates)
    : year_(year), rates_(rates) {
  table_.file = "buchungen.txt";
  table_.name = "Buchungen";
  table_.description = "Die Buchungen aller Monatsdateien des Jahres " +
                       std::to_string(year) +
                       ", Monat für Monat in der "
                       "Reihenfolge ihrer Erfassung";
  table_.columns = kBookingColumns;
  table_.validFrom = dateText(year, 1, 1);
  table_.validTo = dateText(year, 12, 31);
}

// Appends one booking as a row. `deletion` is null for a month file still on the drive; otherwise
// it names the log entry that deleted the file the booking comes from.
void AuditBookings::booking(int month, long record,
                            const books::JournalRecord& b,
                            const DeletedMonth* deletion) {
  // Consecutive bookings of one month share a date reader, and a different month replaces it. Two
  // files of the same month passed one after the other also share it.
  if (!dates_ || dates_->month() != month) dates_.emplace(month, year_);
  books::CalendarDate date = dates_->dateOf(b.date);
  RecordWriter out(table_);
  out.number(month);
  out.number(record);
  out.number(deletion ? deletion->entry : 0);
  out.date(date.year, date.month, date.day);
  out.booksText(b.date);
  out.booksText(b.receiptNo);
  out.booksText(b.text);
  out.booksText(b.kind);
  out.decimal(auditAmount(b.amount));
  out.booksKey(b.vatKey);
  // The key is one character: a blank one has no rate, as any other text.
  out.decimal(rateDecimal(rates_.rateOf(b.vatKey, year_, month)));
  out.decimal(auditAmount(b.vatAmount));
  out.booksKey(b.allocationKey);
  out.booksText(b.assignment);
  // Both branches write the last two columns; without the empty fields a row from a file on the
  // drive would be two short.
  if (deletion) {
    writeLogDay(out, deletion->time);
    out.text(deletion->keptFolder);
  } else {
    out.empty();
    out.empty();
  }
  out.end();
}

// Moves the table out, so no booking may be added afterwards.
AuditTable AuditBookings::finish() { return std::move(table_); }

AuditTable auditCostCentres(const books::CostCentreTable& centres) {
  AuditTable table;
  table.file = "kostenstellen.txt";
  table.name = "Kostenstellen";
  table.description =
      "Die Kostenstellen, auf die Ausgaben gebucht werden, mit ihren drei "
      "Überschriftzeilen und dem Kurznamen";
  table.columns = {
      {"Nummer", "Nummer der Kostenstelle, der Aufteilungsschlüssel",
       T::kNumeric, 0, true},
      {"Ueberschrift_1", "erste Überschriftzeile", T::kAlphaNumeric},
      {"Ueberschrift_2", "zweite Überschriftzeile", T::kAlphaNumeric},
      {"Ueberschrift_3", "dritte Überschriftzeile", T::kAlphaNumeric},
      {"Kurzname", "Kurzname", T::kAlphaNumeric},
  };
  // Stops at the smaller of the stored count and kMaxCentres, so a count that is too large does
  // not lead past the last centre.
  for (int n = 1; n <= centres.centreCount && n <= books::kMaxCentres; ++n) {
    const books::CostCentre& centre = centres.centre(n);
    RecordWriter out(table);
    out.number(n);
    // The heading lines have to number three, one for each of the three heading columns above.
    for (const std::string& line : centre.headingLine) out.booksText(line);
    out.booksText(centre.shortName);
    out.end();
  }
  return table;
}

// Writes four rows a period, one for each key from 0 to 3, so two periods make eight rows.
AuditTable auditVatRates(const books::VatRates& rates) {
  AuditTable table;
  table.file = "steuersaetze.txt";
  table.name = "Steuersaetze";
  table.description =
      "Die Steuersätze der Umsatzsteuer-Schlüssel nach Zeiträumen; ein "
      "leeres Datum: von Anfang an oder bis auf Weiteres";
  table.columns = {
      {"Schluessel", "Umsatzsteuer-Schlüssel 0 bis 3", T::kNumeric, 0, true},
      {"Gueltig_ab", "erster Tag des Zeitraums", T::kDate, 0, true},
      {"Gueltig_bis", "letzter Tag des Zeitraums", T::kDate},
      {"Satz", "Steuersatz in Prozent", T::kNumeric, 1},
  };
  // The end of a period is worked out from the one after it, so the list has to run in order of
  // time.
  std::vector<books::VatPeriod> periods = rates.periods();
  for (std::size_t p = 0; p < periods.size(); ++p) {
    const books::VatPeriod& period = periods[p];
    for (int key = 0; key <= 3; ++key) {
      RecordWriter out(table);
      out.number(key);
      // Year 0 marks the period without a beginning; its start date stays empty.
      if (period.year == 0) {
        out.empty();
      } else {
        out.date(period.year, period.month, 1);
      }
      // The last period has no successor and therefore no end date.
      if (p + 1 == periods.size()) {
        out.empty();
      } else {
        // The day before the next period's first.
        int year = periods[p + 1].year, month = periods[p + 1].month - 1;
        // A next period that starts in January 2021 gives month 0, which is turned into December
        // 2020, so the period ends on 31.12.2020.
        if (month == 0) {
          month = 12;
          --year;
        }
        out.date(year, month, books::daysInMonth(month, year));
      }
      // Key 0 has no place in the rates and is written as "0,0"; keys 1 to 3 stand at positions 0
      // to 2.
      out.decimal(rateDecimal(key == 0 ? 0 : period.rates[key - 1]));
      out.end();
    }
  }
  return table;
}

AuditTable auditChangeLog(const std::vector<books::LogLine>& log) {
  AuditTable table;
  table.file = "protokoll.txt";
  table.name = "Aenderungsprotokoll";
  table.description =
      "Das Änderungsprotokoll A:PROTOKOL: jede Änderung des Programms an den "
      "Büchern, vor der Änderung geschrieben; jeder Eintrag nennt die "
      "SHA-256-Prüfsumme des Eintrags vor ihm. Eine Zeile ohne Nummer ist "
      "ein durch Stromausfall abgeschnittener Eintrag.";
  table.columns = {
      {"Zeile", "Zeile der Protokolldatei", T::kNumeric, 0, true},
      {"Nummer", "Nummer des Eintrags", T::kNumeric},
      {"Datum", "Tag des Eintrags", T::kDate},
      {"Uhrzeit", "Uhrzeit des Eintrags, hh:mm:ss", T::kAlphaNumeric},
      {"Ereignis",
       "begin, continue, booking, carry, delete, centres oder change",
       T::kAlphaNumeric},
      {"Angaben",
       "die Angaben des Eintrags, SCHLÜSSEL=WERT durch Leerzeichen "
       "getrennt",
       T::kAlphaNumeric},
      {"Vorgaenger", "SHA-256 des Eintrags davor (hexadezimal)",
       T::kAlphaNumeric},
      {"Pruefsumme", "SHA-256 dieser Zeile ohne ihr CR LF (hexadezimal)",
       T::kAlphaNumeric},
  };
  // Counts every line, cut-off ones included. The entry number could not serve as the key, since a
  // cut-off line has none.
  long lineNumber = 0;
  for (const books::LogLine& line : log) {
    RecordWriter out(table);
    out.number(++lineNumber);
    if (line.entry) {
      const books::LogEntry& entry = *line.entry;
      out.number(entry.number);
      writeLogDate(out, entry.time);
      out.text(entry.event);
      // Joins the fields in the order the entry holds them, for instance "month=3 year=2026".
      std::string fields;
      for (const auto& [key, value] : entry.fields) {
        if (!fields.empty()) fields += ' ';
        fields += key + "=" + value;
      }
      out.text(fields);
      out.text(books::digestText(entry.previous));
    } else {
      // No number, date, time or event: the text stands as the fields.
      for (int i = 0; i < 4; ++i) out.empty();
      // What is left of an entry is ASCII, or what the cut left of it.
      std::string missing;
      // Characters reported as missing here are not added to the table's own list.
      out.text(windows1252Of(line.text, missing));
      out.empty();
    }
    // Taken from the line as it stands, whether or not it could be read as an entry, so the
    // predecessor digest in the following row can be compared with it.
    out.text(books::digestText(books::entryDigest(line.text)));
    out.end();
  }
  return table;
}

// Picks the deletions of one year out of the log, in log order. A month deleted twice appears
// twice, each time with its own entry number.
std::vector<DeletedMonth> deletedMonthsOf(
    const std::vector<books::LogLine>& log, int year) {
  std::vector<DeletedMonth> out;
  for (const books::LogLine& line : log) {
    if (!line.entry || line.entry->event != "delete") continue;
    const books::LogEntry& entry = *line.entry;
    std::optional<int> month = fieldNumber(entry.value("month"));
    // An empty optional is unequal to any year, so an entry with a missing or unreadable year is
    // passed over. The month needs its own test before its value is used.
    if (fieldNumber(entry.value("year")) != year || !month || *month < 1 ||
        *month > 12) {
      continue;
    }
    // A missing folder or digest becomes an empty text; the deletion is listed all the same.
    out.push_back({entry.number, entry.time, *month,
                   std::string(entry.value("kept").value_or("")),
                   std::string(entry.value("sha256").value_or(""))});
  }
  return out;
}

// `keptBookings` is looked up by the number of the deleting log entry, not by month, because the
// same month can be deleted more than once.
AuditTable auditDeletedMonths(const std::vector<DeletedMonth>& deleted,
                              int year,
                              const std::map<long, long>& keptBookings) {
  AuditTable table;
  table.file = "geloeschte_monate.txt";
  table.name = "Geloeschte_Monate";
  table.description =
      "Die Monatsdateien des Jahres " + std::to_string(year) +
      ", die nach dem Änderungsprotokoll gelöscht wurden: wann und in "
      "welchem Ordner neben dem Laufwerk die Datei aufbewahrt ist; ihre "
      "Buchungen stehen in der Tabelle Buchungen, soweit die aufbewahrte "
      "Datei zu lesen war";
  table.columns = {
      {"Eintrag", "Nummer des Eintrags im Änderungsprotokoll", T::kNumeric, 0,
       true},
      {"Monat", "Monat der gelöschten Datei, 1 bis 12", T::kNumeric},
      {"Geloescht_am", "Tag der Löschung", T::kDate},
      {"Uhrzeit", "Uhrzeit der Löschung, hh:mm:ss", T::kAlphaNumeric},
      {"Aufbewahrt_in",
       "Ordner, in dem die Datei aufbewahrt ist; - wo nichts aufbewahrt "
       "wurde",
       T::kAlphaNumeric},
      {"Pruefsumme", "SHA-256 der Datei, wie sie gelöscht wurde",
       T::kAlphaNumeric},
      {"Buchungen",
       "wie viele ihrer Buchungen in der Tabelle Buchungen stehen; leer, "
       "wo die aufbewahrte Datei nicht gelesen werden konnte",
       T::kNumeric},
  };
  table.validFrom = dateText(year, 1, 1);
  table.validTo = dateText(year, 12, 31);
  for (const DeletedMonth& month : deleted) {
    RecordWriter out(table);
    out.number(month.entry);
    out.number(month.month);
    writeLogDate(out, month.time);
    out.text(month.keptFolder);
    out.text(month.sha256);
    // No entry in the map leaves the field empty, which says something other than 0: that number
    // means the kept file was read and gave no booking.
    if (auto kept = keptBookings.find(month.entry);
        kept != keptBookings.end()) {
      out.number(kept->second);
    } else {
      out.empty();
    }
    out.end();
  }
  return table;
}

}  // namespace reports
