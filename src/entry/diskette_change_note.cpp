/*
 * Turns a diskette change into the bytes of a note and back. The encoder writes the fields in a
 * fixed order without field names, and the decoder takes them off the front in that same order, so
 * a change to one needs the same change in the other. Decoding is all or nothing: a field that
 * does not parse, or bytes left over, give nullopt.
 */
#include "entry/diskette_change_note.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "books/month_journal.h"

namespace entry {

namespace {

constexpr std::string_view kFormFirst = "kassabuch diskette change 1";
constexpr std::string_view kForm = "kassabuch diskette change 2";
constexpr std::string_view kNamePrefix = "diskette-change-";

void putLine(std::string &out, std::string_view line) {
  out.append(line);
  out += '\n';
}

// The length in front lets the text itself hold an LF or a colon: the reader counts bytes and does
// not search for the end.
void putText(std::string &out, std::string_view text) {
  putLine(out, std::to_string(text.size()) + ":" + std::string(text));
}

void putNumber(std::string &out, double value) {
  // The shortest form of a double takes at most 24 characters.
  char buffer[32];
  // to_chars ignores the locale, so the decimal sign is a point everywhere. The shortest form may
  // have an exponent: 100000 is written as 1e+05, which from_chars reads back.
  char *end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  putLine(out,
          std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

/// Takes the note apart from the front; each step is nullopt once the
/// bytes are not what the form says.
class NoteReader {
 public:
  explicit NoteReader(std::string_view bytes) : rest_(bytes) {}

  std::optional<std::string_view> line() {
    std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    return line;
  }

  std::optional<std::string> text() {
    std::size_t colon = rest_.find(':');
    std::optional<std::size_t> length = colon == std::string_view::npos
                                            ? std::nullopt
                                            : whole(rest_.substr(0, colon));
    // The bytes after the colon, of which the text takes all but its LF.
    const std::size_t after =
        colon == std::string_view::npos ? 0 : rest_.size() - colon - 1;
    // For "4:MARZ" and its LF the colon is at 1 and after is 5: length 4 passes, the LF is found
    // at index 6, and 7 bytes are removed below. A length of 5 would look past the end. Comparing
    // with after, not adding to the length first, keeps a huge length from wrapping round.
    if (!length || *length >= after || rest_[colon + 1 + *length] != '\n') {
      return std::nullopt;
    }
    std::string text(rest_.substr(colon + 1, *length));
    rest_.remove_prefix(colon + 2 + *length);
    return text;
  }

  std::optional<double> number() {
    std::optional<std::string_view> text = line();
    if (!text || text->empty()) return std::nullopt;
    double value = 0;
    auto [end, error] =
        std::from_chars(text->data(), text->data() + text->size(), value);
    // The end test refuses trailing characters such as "12x"; isfinite is needed because
    // from_chars accepts "inf" and "nan".
    if (error != std::errc{} || end != text->data() + text->size() ||
        !std::isfinite(value)) {
      return std::nullopt;
    }
    return value;
  }

  bool atEnd() const { return rest_.empty(); }

 private:
  static std::optional<std::size_t> whole(std::string_view digits) {
    std::size_t value = 0;
    auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A sign is refused too, as from_chars takes no minus for an unsigned type, and a number too
    // large for size_t comes back as an error.
    if (digits.empty() || error != std::errc{} ||
        end != digits.data() + digits.size()) {
      return std::nullopt;
    }
    return value;
  }

  // A view of the caller's bytes, which must outlive the reader and the views line() returns;
  // text() hands out copies.
  std::string_view rest_;
};

// On false the centre may be partly filled, so the caller must drop the whole note.
bool readCentre(NoteReader &reader, books::CostCentre &centre) {
  for (std::string &heading : centre.headingLine) {
    std::optional<std::string> text = reader.text();
    if (!text) return false;
    heading = std::move(*text);
  }
  std::optional<std::string> shortName = reader.text();
  if (!shortName) return false;
  centre.shortName = std::move(*shortName);
  return true;
}

}  // namespace

std::string disketteChangeNoteName(std::string_view monthName) {
  const int month = books::monthNumberOf(monthName);
  return std::string(kNamePrefix) + (month < 10 ? "0" : "") +
         std::to_string(month);
}

std::string encodeDisketteChangeNote(const DisketteChangeNote &note) {
  std::string out;
  // The digest alone decides the form written, so a note read without one is encoded without one
  // again.
  if (note.logDigest) {
    putLine(out, kForm);
    putLine(out, books::digestText(*note.logDigest));
  } else {
    putLine(out, kFormFirst);
  }
  putText(out, note.monthName);
  putNumber(out, note.totals.receipts);
  putNumber(out, note.totals.expenditures);
  putText(out, note.date);
  // The clamped count is both written and used for the loop, so the number always agrees with the
  // centres that follow and stays within what the decoder accepts.
  const int count = std::clamp(note.centres.centreCount, 0, books::kMaxCentres);
  putLine(out, std::to_string(count));
  for (int n = 1; n <= count; ++n) {
    const books::CostCentre &centre = note.centres.centre(n);
    for (const std::string &heading : centre.headingLine) putText(out, heading);
    putText(out, centre.shortName);
  }
  return out;
}

std::optional<DisketteChangeNote> decodeDisketteChangeNote(
    std::string_view bytes) {
  NoteReader reader(bytes);
  DisketteChangeNote note;
  const std::optional<std::string_view> form = reader.line();
  // A missing first line compares unequal to both forms and ends in the refusal below.
  if (form == kForm) {
    std::optional<std::string_view> digest = reader.line();
    if (digest) note.logDigest = books::digestFromText(*digest);
    // A damaged digest refuses the note; passing it on as nullopt would make it look like the
    // first form, which has none.
    if (!note.logDigest) return std::nullopt;
  } else if (form != kFormFirst) {
    return std::nullopt;
  }
  std::optional<std::string> month = reader.text();
  std::optional<double> receipts = reader.number();
  std::optional<double> expenditures = reader.number();
  std::optional<std::string> date = reader.text();
  std::optional<double> count = reader.number();
  // The range is checked before the cast to int and before the count is used to index the centres;
  // the floor test refuses a count such as 2.5.
  if (!month || !receipts || !expenditures || !date || !count || *count < 0 ||
      *count > books::kMaxCentres || *count != std::floor(*count)) {
    return std::nullopt;
  }
  note.monthName = std::move(*month);
  note.totals = {*receipts, *expenditures};
  note.date = std::move(*date);
  note.centres.centreCount = static_cast<int>(*count);
  for (int n = 1; n <= note.centres.centreCount; ++n) {
    if (!readCentre(reader, note.centres.centre(n))) return std::nullopt;
  }
  if (!reader.atEnd()) return std::nullopt;
  return note;
}

}  // namespace entry
