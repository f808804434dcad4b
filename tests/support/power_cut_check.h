// What the power-cut tests share: the replay of a recorded host over every
// cut, failing the test with what it found, and the reading of a file of
// a materialised state.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "support/fault_host_calls.h"

namespace support {

/// The bytes of the file at `path`; nullopt when there is no plain file.
inline std::optional<std::string> fileAt(const std::filesystem::path& path) {
  if (!std::filesystem::is_regular_file(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Every cut of `host` under each of `rules` passes `check`. The first ten
/// faults are told one by one; the number of cuts goes to the test's
/// properties ("cut_points") and to standard output.
inline void expectEveryCutHolds(const FaultHostCalls& host,
                                std::initializer_list<PowerLoss> rules,
                                const CutCheck& check) {
  // A change beside the host calls would be missing from every state.
  ASSERT_EQ("", host.divergence());
  ASSERT_GT(host.steps(), 0u);
  Replay replay = replayEveryCut(host, rules, check);
  testing::Test::RecordProperty("cut_points", static_cast<int>(replay.cuts));
  std::cout << "[ cuts     ] " << replay.cuts << " cut points under "
            << rules.size() << " set(s) of rules\n";
  std::size_t told = std::min<std::size_t>(replay.faults.size(), 10);
  for (std::size_t i = 0; i < told; ++i) ADD_FAILURE() << replay.faults[i];
  EXPECT_EQ(0u, replay.faults.size())
      << "states refused, of " << replay.cuts * rules.size();
}

}  // namespace support
