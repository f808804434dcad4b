// Expected screens and printer bytes live as text files in tests/golden/.
// A mismatch writes what the code produced beside the expected file
// (NAME.actual, ignored by git), so a reviewer can diff the two or, when
// the change is meant, copy it over the golden file.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace support {

inline std::string goldenPath(std::string_view name) {
  return std::string(KASSABUCH_SOURCE_DIR) + "/tests/golden/" +
         std::string(name);
}

/// The golden file's bytes; empty when it does not exist.
inline std::string readGolden(std::string_view name) {
  std::ifstream in(goldenPath(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// Use as EXPECT_TRUE(matchesGolden("journal_print_1.txt", text)).
inline testing::AssertionResult matchesGolden(std::string_view name,
                                              const std::string& actual) {
  const std::string expected = readGolden(name);
  const std::string actualPath = goldenPath(name) + ".actual";
  if (actual == expected) {
    std::remove(actualPath.c_str());
    return testing::AssertionSuccess();
  }
  std::ofstream(actualPath, std::ios::binary) << actual;
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() &&
         actual[at] == expected[at]) {
    ++at;
  }
  return testing::AssertionFailure()
         << goldenPath(name) << " differs from the output at byte " << at
         << "; the output is in " << actualPath;
}

}  // namespace support
