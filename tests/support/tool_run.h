// Runs a program the tests check the exports with (hledger, ledger,
// ssconvert) through the shell, its standard error with its output.
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <string>

namespace support {

struct ToolRun {
  /// The exit status; -1 when the shell could not be started.
  int status = -1;
  std::string output;
};

inline ToolRun runTool(const std::string& command) {
  ToolRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    run.output.append(buffer, n);
  }
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

inline bool haveTool(const std::string& name) {
  return runTool("command -v " + name).status == 0;
}

/// The text as one shell word.
inline std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace support
