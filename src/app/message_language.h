// The language of the command line's messages: the user's LC_MESSAGES
// (or LANG, LANGUAGE as gettext reads them), from the catalogues that lie
// beside the running program. Numbers and amounts never follow the
// locale: only the messages' language and the character set are taken
// from it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace app {

/// Where the catalogues are for the program at `programPath` (an absolute
/// path, as /proc/self/exe names it): the build tree's own folder when the
/// program runs from its build tree, the installation's beside the
/// program's folder (bin/../share/locale, under any prefix or DESTDIR),
/// else `builtFor`, the folder the program was built for. A candidate is
/// taken when `isFolder` says it is a folder.
std::string catalogueFolder(
    std::string_view programPath, std::string_view builtFor,
    const std::function<bool(const std::string&)>& isFolder);

/// Takes the locale's messages and character set (LC_MESSAGES, LC_CTYPE;
/// nothing else, so numbers stay as they are) and binds the "kassabuch"
/// catalogue to give UTF-8. Call once, first thing in main().
void useMessageLanguage();

}  // namespace app
