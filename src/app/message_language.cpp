#include "app/message_language.h"

#include <libintl.h>
#include <locale.h>
#include <sys/stat.h>

#include "app/program_command.h"
#include "base/translation.h"
#include "terminal/terminal_check.h"

namespace app {
namespace {

// The build tree keeps its catalogues as an installation does, below the
// folder the program lies in; an installation's bin/ has no share/.
constexpr std::string_view kBuildTreeFolder = "share/locale";

bool isFolder(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::string catalogueFolder(
    std::string_view programPath, std::string_view builtFor,
    const std::function<bool(const std::string&)>& isFolder) {
  std::size_t slash = programPath.rfind('/');
  if (programPath.starts_with('/') && slash != std::string_view::npos) {
    std::string folder(programPath.substr(0, slash + 1));
    for (std::string_view below :
         {kBuildTreeFolder,
          std::string_view(KASSABUCH_LOCALEDIR_FROM_BINDIR)}) {
      std::string candidate = folder + std::string(below);
      if (isFolder(candidate)) return candidate;
    }
  }
  return std::string(builtFor);
}

void useMessageLanguage() {
  setlocale(LC_MESSAGES, "");
  terminal::useTerminalLocale();
  std::string folder =
      catalogueFolder(runningProgram(), KASSABUCH_LOCALEDIR, isFolder);
  bindtextdomain(base::kTextDomain, folder.c_str());
  bind_textdomain_codeset(base::kTextDomain, "UTF-8");
  // strerror's texts come from the C library's own catalogue; in UTF-8 they
  // go into our messages like every other text.
  bind_textdomain_codeset("libc", "UTF-8");
}

}  // namespace app
