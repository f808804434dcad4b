/*
 * Checks how the program finds its own path and how it words a command the user can type to run
 * it. `programCommand` is tried on small executables in temporary folders with made-up values of
 * PATH, `shellCommand` on arguments that need quoting, and `runningProgram` on the test process
 * itself. The last test starts a copy of the real binary and looks for the resulting command in
 * its first notice.
 */
#include "app/program_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_directory.h"
#include "support/tool_run.h"

namespace {
namespace fs = std::filesystem;

class ProgramCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"/bin", "/elsewhere", "/links"}) {
      fs::create_directory(root_ + folder);
    }
  }

  // An executable file at `path`.
  void makeProgram(const std::string& path) {
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, fs::perms::owner_all);
  }

  support::TempDirectory temp_{"kb-program"};
  // Must stay below `temp_`: members are initialised in the order they are declared, and this one
  // reads the folder's path.
  std::string root_ = temp_.string();
};

TEST_F(ProgramCommandTest, PlainNameOnlyWhenPathFindsThisVeryProgram) {
  std::string installed = root_ + "/bin/kassabuch";
  std::string copy = root_ + "/elsewhere/kassabuch";
  makeProgram(installed);
  makeProgram(copy);
  fs::create_symlink(installed, root_ + "/links/kassabuch");
  std::string bin = root_ + "/bin";
  struct Case {
    std::string program;
    std::optional<std::string> path;
    std::string command;
  };
  // The short name is right only if typing it starts this same file. With the copy running and
  // `bin` first on PATH, the shell would start the installed one, so the full path is expected. An
  // unknown program path falls back to the plain name.
  const Case cases[] = {
      {installed, bin, "kassabuch"},
      {installed, "/nowhere:" + bin + ":/usr/bin", "kassabuch"},
      // A link on PATH runs the program it points to.
      {installed, root_ + "/links", "kassabuch"},
      // The first one on PATH is what the shell runs.
      {copy, bin + ":" + root_ + "/elsewhere", copy},
      {copy, bin, copy},
      {installed, std::nullopt, installed},
      {installed, "", installed},
      {"", bin, "kassabuch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " with PATH " + c.path.value_or("unset"));
    EXPECT_EQ(c.command, app::programCommand(c.program, c.path));
  }
  // A file that may not be run is not what PATH finds.
  fs::permissions(installed, fs::perms::owner_read);
  // The file is still on PATH under the right name, but without its execute bit the full path is
  // expected.
  EXPECT_EQ(installed, app::programCommand(installed, bin));
}

TEST(ShellCommand, QuotesOnlyWhatTheShellWouldTakeApart) {
  EXPECT_EQ("kassabuch --config /home/k/kasse.cfg --set-password",
            app::shellCommand({"kassabuch", "--config", "/home/k/kasse.cfg",
                               "--set-password"}));
  // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
  // added and the quoting opened again: it's becomes 'it'\''s'. The empty argument needs its '' or
  // the shell would drop it.
  EXPECT_EQ("'/opt/my kasse/kassabuch' --config 'it'\\''s' '' '$HOME' 'a*'",
            app::shellCommand({"/opt/my kasse/kassabuch", "--config", "it's",
                               "", "$HOME", "a*"}));
}

TEST(RunningProgram, IsTheAbsolutePathOfThisProcess) {
  std::string program = app::runningProgram();
  // Has to stop the test here, since `front()` on an empty string is undefined.
  ASSERT_FALSE(program.empty());
  EXPECT_EQ('/', program.front());
  EXPECT_TRUE(fs::equivalent(program, "/proc/self/exe"));
}

// The real program's first start, from a copy outside PATH and from one
// on it: the notice names the command that runs it.
TEST_F(ProgramCommandTest, FirstStartOfTheProgramNamesHowToRunIt) {
  std::string copy = root_ + "/elsewhere/kassabuch";
  // A real copy and not a link, because /proc/self/exe would name the link's target and not this
  // path.
  fs::copy_file(KASSABUCH_BINARY, copy);
  for (const auto& [path, command] :
       {std::pair{std::string("/usr/bin:/bin"), copy},
        std::pair{root_ + "/elsewhere:/usr/bin:/bin",
                  std::string("kassabuch")}}) {
    SCOPED_TRACE(path);
    // Settings left by the previous round would make the next one no first start, and the notice
    // would not appear.
    fs::remove_all(root_ + "/home");
    // With the XDG variables unset, HOME alone places the files. Both rounds start the copy by its
    // full path, so only PATH can change the command named in the notice.
    support::ToolRun run = support::runTool(
        "env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u TERM HOME=" + root_ +
        "/home PATH=" + path + " " + copy + " </dev/null");
    EXPECT_NE(std::string::npos,
              run.output.find("the password is the delivered one, 12345; "
                              "change it with: " +
                              command + " --set-password\n"))
        << run.output;
  }
}

}  // namespace
