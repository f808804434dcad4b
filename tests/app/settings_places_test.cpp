/*
 * These tests check how the default paths follow from the environment and how a leading tilde in
 * the settings becomes the home directory. Both work on strings handed in, with a faked
 * environment, so no real home directory is involved.
 */
#include "app/settings_places.h"

#include <gtest/gtest.h>

#include <map>

#include "base/local_time.h"

namespace {

// Variables that are not listed count as unset; one listed with "" is set but empty, which the
// fallback case below needs.
app::Environment fakeEnvironment(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(SettingsPlaces, XdgDirectoriesOrHome) {
  auto xdg = app::deliveredPlaces(fakeEnvironment({{"HOME", "/home/k"},
                                                   {"XDG_CONFIG_HOME", "/c"},
                                                   {"XDG_DATA_HOME", "/d"}}));
  ASSERT_TRUE(xdg.ok());
  EXPECT_EQ("/c/kassabuch/settings", xdg->settingsFile);
  EXPECT_EQ("/d/kassabuch/A", xdg->delivered.driveA);
  EXPECT_EQ("/d/kassabuch/LPT1.prn", xdg->delivered.printer);
  EXPECT_EQ("/d/kassabuch/deleted", xdg->deletedMonths);
  EXPECT_EQ(500, xdg->delivered.pauseCountUs);
  EXPECT_EQ(base::systemLocalTime().year, xdg->currentYear);
  // The delivered settings leave the year of the books unset as 0; the current year travels beside
  // them in currentYear.
  EXPECT_EQ(0, xdg->delivered.booksYear);

  // Empty or relative XDG values do not count.
  auto home = app::deliveredPlaces(fakeEnvironment({{"HOME", "/home/k"},
                                                    {"XDG_CONFIG_HOME", ""},
                                                    {"XDG_DATA_HOME", "rel"}}));
  ASSERT_TRUE(home.ok());
  // With "" and "rel" both rejected, the paths fall back to .config and .local/share below HOME.
  EXPECT_EQ("/home/k/.config/kassabuch/settings", home->settingsFile);
  EXPECT_EQ("/home/k/.local/share/kassabuch/A", home->delivered.driveA);
}

TEST(SettingsHome, LeadingTildeIsTheHomeDirectory) {
  struct HomeCase {
    const char* driveA;
    const char* printer;
    const char* expectedDrive;
    const char* expectedPrinter;
  };
  // Only "~/" at the very start is replaced, or right after "pdf:" in a printer. A lone "~",
  // another user's "~other", a tilde further inside a path and a "|" command stay as written.
  const HomeCase cases[] = {
      {"~/kasse/A", "~/LPT1.prn", "/home/k/kasse/A", "/home/k/LPT1.prn"},
      {"/srv/A", "pdf:~/pdf", "/srv/A", "pdf:/home/k/pdf"},
      {"~", "|lp -d x ~/y", "~", "|lp -d x ~/y"},
      {"~other/A", "/dev/usb/lp0", "~other/A", "/dev/usb/lp0"},
      {"A/~/x", "pdf:/p/~/q", "A/~/x", "pdf:/p/~/q"},
  };
  for (const HomeCase& c : cases) {
    SCOPED_TRACE(c.driveA);
    app::Settings settings;
    settings.driveA = c.driveA;
    settings.printer = c.printer;
    app::Settings expanded = app::withHomeExpanded(settings, "/home/k");
    EXPECT_EQ(c.expectedDrive, expanded.driveA);
    EXPECT_EQ(c.expectedPrinter, expanded.printer);
  }
}

}  // namespace
