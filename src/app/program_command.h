// The command a message tells the user to type to run this program again
// ("change it with: kassabuch --set-password"): after `scripts/run` or
// from a copy elsewhere, `kassabuch` on PATH is another program or none,
// and only the running program's own path runs it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

/// The program's name on PATH.
inline constexpr std::string_view kProgramName = "kassabuch";

/// The absolute path of the running program (/proc/self/exe); "" where
/// the system does not tell it.
std::string runningProgram();

/// How a user runs `program` (an absolute path): "kassabuch" when the
/// first kassabuch that `searchPath` (the value of PATH) finds is that
/// very file, else `program` itself. "kassabuch" when `program` is empty,
/// as nothing better is known. Looks at the files, changes nothing.
std::string programCommand(const std::string& program,
                           const std::optional<std::string>& searchPath);

/// `words` as a shell reads them back: each word with a blank, a quote or
/// another character the shell would take apart in single quotes, joined
/// by blanks.
std::string shellCommand(const std::vector<std::string>& words);

}  // namespace app
