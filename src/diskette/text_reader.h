// Reading the bytes of a sequential text file the way the old runtime did:
// lines end in CR LF (a lone LF also ends one), and a single 1Ah byte after
// the last line is the end of the file, not a character. Shared by the real
// drive and the in-memory one so both read a file alike. Pure: no I/O,
// nothing thrown; running out of input is a nullopt for the caller to
// report.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace diskette {

class TextReader {
 public:
  explicit TextReader(std::string bytes);

  /// True when no byte is left.
  bool atEnd() const { return position_ >= data_.size(); }
  /// The next line without its line end.
  std::optional<std::string> nextLine();
  /// The next item: leading blanks skipped; an item ends at a comma or the
  /// line end (trailing blanks dropped), or, when it begins with a double
  /// quote, at the closing one. The comma or line end after it is consumed.
  std::optional<std::string> nextItem();

 private:
  void skipBlanks();
  bool at(char c) const {
    return position_ < data_.size() && data_[position_] == c;
  }
  bool atLineEnd() const { return at('\r') || at('\n'); }

  std::string data_;
  std::size_t position_ = 0;
};

}  // namespace diskette
