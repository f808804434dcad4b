/*
 * Splits the bytes of a text file, held whole in memory, into lines or items. nextLine and
 * nextItem advance the same position, so calls may be mixed and each goes on where the last one
 * stopped.
 */
#include "diskette/text_reader.h"

namespace diskette {
namespace {
constexpr char kEndOfFileByte = 0x1A;
}

TextReader::TextReader(std::string bytes) : data_(std::move(bytes)) {
  // Only one 1Ah at the very end is dropped; one further in stays as data.
  if (!data_.empty() && data_.back() == kEndOfFileByte) data_.pop_back();
}

std::optional<std::string> TextReader::nextLine() {
  if (atEnd()) return std::nullopt;
  std::size_t end = data_.find('\n', position_);
  if (end == std::string::npos) end = data_.size();
  std::string line = data_.substr(position_, end - position_);
  position_ = end < data_.size() ? end + 1 : end;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void TextReader::skipBlanks() {
  while (at(' ')) ++position_;
}

std::optional<std::string> TextReader::nextItem() {
  skipBlanks();
  if (atEnd()) return std::nullopt;
  std::string item;
  if (at('"')) {
    // Between quotes, commas and blanks belong to the item; a missing closing quote ends it at the
    // line end.
    ++position_;
    while (!atEnd() && !at('"') && !atLineEnd()) item += data_[position_++];
    if (at('"')) ++position_;
  } else {
    while (!atEnd() && !at(',') && !atLineEnd()) item += data_[position_++];
    while (!item.empty() && item.back() == ' ') item.pop_back();
  }
  skipBlanks();
  if (at(',')) {
    ++position_;
  } else {
    if (at('\r')) ++position_;
    if (at('\n')) ++position_;
  }
  return item;
}

}  // namespace diskette
