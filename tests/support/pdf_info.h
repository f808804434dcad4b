// What poppler's pdfinfo says about a PDF file, for tests that check the
// documents the program makes as a reader of them sees them.
#pragma once

#include <stdio.h>

#include <cstdlib>
#include <string>

namespace support {

inline bool havePdfInfo() {
  return std::system("command -v pdfinfo >/dev/null 2>&1") == 0;
}

/// The value pdfinfo gives for `key` ("Title", "Page size"), dates in ISO
/// form; "(no KEY)" when it names none.
inline std::string pdfInfo(const std::string& path, const std::string& key) {
  std::string out;
  FILE* pipe =
      popen(("pdfinfo -isodates '" + path + "' 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return "(no pdfinfo)";
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, n);
  }
  pclose(pipe);
  std::size_t at = out.find(key + ":");
  while (at != std::string::npos && at != 0 && out[at - 1] != '\n') {
    at = out.find(key + ":", at + 1);
  }
  if (at == std::string::npos) return "(no " + key + ")";
  std::size_t begin = out.find_first_not_of(' ', at + key.size() + 1);
  return out.substr(begin, out.find('\n', begin) - begin);
}

}  // namespace support
