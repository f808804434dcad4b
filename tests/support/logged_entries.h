// What a dialogue left in the change log of a test's drive: its entries
// in order, and the digests a test compares them with.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "books/change_log.h"
#include "diskette/data_diskette.h"

namespace support {

/// Every entry of the log; a line that is no entry fails the test, for a
/// dialogue never leaves one.
inline std::vector<books::LogEntry> loggedEntries(
    diskette::DataDiskette& diskette) {
  std::vector<books::LogEntry> entries;
  for (const books::LogLine& line : books::readChangeLog(diskette)) {
    EXPECT_TRUE(line.entry) << "no entry: " << line.text;
    if (line.entry) entries.push_back(*line.entry);
  }
  return entries;
}

/// The entries in the bytes of a log, for a hook that looks at the drive
/// in the middle of a change, where no file may be opened.
inline std::vector<books::LogEntry> entriesIn(std::string_view bytes) {
  std::vector<books::LogEntry> entries;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find("\r\n");
    EXPECT_NE(std::string_view::npos, end) << "a line cut short";
    std::optional<books::LogEntry> entry =
        books::parseEntry(bytes.substr(0, end));
    EXPECT_TRUE(entry) << "no entry: " << bytes.substr(0, end);
    if (entry) entries.push_back(*entry);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 2);
  }
  return entries;
}

/// The events of the entries, in order: {"begin", "booking", ...}.
inline std::vector<std::string> loggedEvents(
    const std::vector<books::LogEntry>& entries) {
  std::vector<std::string> events;
  for (const books::LogEntry& entry : entries) events.push_back(entry.event);
  return events;
}

/// The hex SHA-256 of `bytes`, as the log writes a digest.
inline std::string digestOf(std::string_view bytes) {
  return books::digestText(books::sha256(bytes));
}

/// The value of `key` in `entry`, "" when it has none.
inline std::string valueOf(const books::LogEntry& entry, std::string_view key) {
  return std::string(entry.value(key).value_or(""));
}

}  // namespace support
