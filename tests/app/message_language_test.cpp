#include "app/message_language.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct FolderCase {
  const char* program;
  std::set<std::string> folders;
  const char* expected;
};

TEST(CatalogueFolder, BesideTheProgramBeforeTheFolderItWasBuiltFor) {
  const std::string builtFor = "/usr/local/share/locale";
  const FolderCase cases[] = {
      // The build tree keeps them below the program's own folder.
      {"/work/build/kassabuch",
       {"/work/build/share/locale", "/usr/local/share/locale"},
       "/work/build/share/locale"},
      // An installation under a DESTDIR, or under another prefix.
      {"/tmp/dest/usr/bin/kassabuch",
       {"/tmp/dest/usr/bin/../share/locale"},
       "/tmp/dest/usr/bin/../share/locale"},
      // A copy of the program with no catalogues near it.
      {"/tmp/copy/kassabuch", {}, "/usr/local/share/locale"},
      // No path to the program at all (no /proc).
      {"", {"/share/locale"}, "/usr/local/share/locale"},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.program);
    auto isFolder = [&c](const std::string& path) {
      return c.folders.contains(path);
    };
    EXPECT_EQ(c.expected, app::catalogueFolder(c.program, builtFor, isFolder));
  }
}

}  // namespace
