/*
 * Finds out where the running executable lies, which word a user has to type to start that same
 * executable, and how a list of words is written as one shell line. programCommand is meant for
 * the path runningProgram gives, which may be empty; it looks up the first match on a search path
 * and compares the two files. shellCommand stands apart from both and touches no file.
 */
#include "app/program_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace app {
namespace {

// The first `name` in `searchPath` that may be run, as the shell picks
// it; an empty entry is the current directory.
std::optional<std::string> foundOnPath(std::string_view searchPath,
                                       std::string_view name) {
  while (true) {
    std::size_t colon = searchPath.find(':');
    std::string folder(searchPath.substr(0, colon));
    std::string candidate =
        (folder.empty() ? std::string(".") : folder) + "/" + std::string(name);
    struct stat info;
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    // Tested only after the entry itself, so the last one is tried too: "a::b" tries a, the
    // current directory and b.
    if (colon == std::string_view::npos) return std::nullopt;
    searchPath.remove_prefix(colon + 1);
  }
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  // Device and inode are compared, not the paths, so a link on the search path that leads to the
  // program counts as the same file. A failed stat means not the same.
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool needsQuotes(std::string_view word) {
  // Without quotes an empty word would vanish from the line.
  if (word.empty()) return true;
  for (char c : word) {
    bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
        (c >= '0' && c <= '9') ||
        std::string_view("/._-+=:,@%").find(c) != std::string_view::npos;
    if (!plain) return true;
  }
  return false;
}

}  // namespace

std::string runningProgram() {
  std::array<char, 4096> buffer;
  ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink neither ends the text with a null nor reports a cut path, so a completely filled
  // buffer is taken as a failure; 4095 bytes is the longest path accepted.
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
    return {};
  }
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string programCommand(const std::string& program,
                           const std::optional<std::string>& searchPath) {
  if (program.empty()) return std::string(kProgramName);
  if (searchPath) {
    std::optional<std::string> found = foundOnPath(*searchPath, kProgramName);
    if (found && sameFile(*found, program)) return std::string(kProgramName);
  }
  return program;
}

std::string shellCommand(const std::vector<std::string>& words) {
  std::string command;
  for (const std::string& word : words) {
    if (!command.empty()) command += ' ';
    if (!needsQuotes(word)) {
      command += word;
      continue;
    }
    command += '\'';
    for (char c : word) {
      if (c == '\'') {
        // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
        // added and the quoting opened again: it's becomes 'it'\''s'.
        command += "'\\''";
      } else {
        command += c;
      }
    }
    command += '\'';
  }
  return command;
}

}  // namespace app
