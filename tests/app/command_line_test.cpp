/*
 * Tests how a typed line becomes a command with its options, and what help and exit statuses the
 * user gets. Parsing has two stages: parseCommandLine takes out the program's own options and
 * finds the command, and parseCommandOptions sorts the rest into values and words. Most tests run
 * tables of lines against these functions directly. One starts the real binary and compares its
 * exit statuses with the help text.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "support/temp_directory.h"
#include "support/tool_run.h"

// The tables below leave the fields after a refusal's text at their
// defaults on purpose; spelling them out would hide the cases.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// The result of findCommand is dereferenced unchecked, so the name must be that of an existing
// command.
std::string helpOf(const std::string& name) {
  std::ostringstream help;
  app::printCommandUsage(*app::findCommand(name), help);
  return help.str();
}

// One typed line and what parseCommandLine must make of it. The fields after error are compared
// only when the line is sound, so refusals can leave them out.
struct LineCase {
  app::CommandArguments words;
  // What the line must come to; error "" when it is sound.
  std::string error;
  // Unset means that no --config was given. An empty file name is not a value of its own, since
  // "--config=" is refused.
  std::optional<std::string> config;
  std::string command;  // "" for the cash book
  app::CommandArguments arguments;
  bool setPassword = false;
};

// The rows show that --config may stand before or after the command and is taken out of its
// arguments, while the command's own options keep their spelling: "--month=3" stays one word. A
// "--" stays in the arguments as well, because parseCommandOptions still has to see where the
// options end.
TEST(CommandLine, Table) {
  const LineCase cases[] = {
      {{}, "", std::nullopt, "", {}},
      {{"--config", "k.cfg"}, "", "k.cfg", "", {}},
      {{"--config=k.cfg"}, "", "k.cfg", "", {}},
      {{"--config", "k.cfg", "vat", "--month", "3"},
       "",
       "k.cfg",
       "vat",
       {"--month", "3"}},
      {{"vat", "--month", "3", "--config", "k.cfg"},
       "",
       "k.cfg",
       "vat",
       {"--month", "3"}},
      {{"vat", "--config=k.cfg", "--month=3"},
       "",
       "k.cfg",
       "vat",
       {"--month=3"}},
      {{"--config", "k.cfg", "--set-password"}, "", "k.cfg", "", {}, true},
      {{"--set-password", "--config=k.cfg"}, "", "k.cfg", "", {}, true},
      {{"--config", "a", "--config", "b"}, "--config is given twice"},
      {{"--config=a", "vat", "--month", "3", "--config", "a"},
       "--config is given twice"},
      {{"--config"}, "--config needs a file name"},
      {{"vat", "--month", "3", "--config"}, "--config needs a file name"},
      {{"--config="}, "--config needs a file name"},
      {{"--set-password", "vat"}, "--set-password takes no command"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x", "vat"}, "unknown option -x"},
      {{"ledger"}, "unknown command ledger"},
      {{"exprot", "--month", "3"},
       "unknown command exprot; did you mean export?"},
      {{"--config", "k.cfg", "audit", "out"},
       "unknown command audit; did you mean audit-export?"},
      // "--" ends the options: what follows is words, whatever it starts
      // with, "--config" and "--help" too.
      {{"render", "--", "-odd.prn", "out.pdf"},
       "",
       std::nullopt,
       "render",
       {"--", "-odd.prn", "out.pdf"}},
      {{"audit-export", "--config", "k.cfg", "--", "--config", "-dir"},
       "",
       "k.cfg",
       "audit-export",
       {"--", "--config", "-dir"}},
      {{"--config", "k.cfg", "--", "vat", "--month"},
       "",
       "k.cfg",
       "vat",
       {"--", "--month"}},
      {{"vat", "--", "--help"}, "", std::nullopt, "vat", {"--", "--help"}},
      {{"--", "--bogus"}, "unknown command --bogus"},
      {{"render", "-odd.prn", "--", "out.pdf"},
       "render: unknown option -odd.prn"},
      // A command's options are checked before anything is touched.
      {{"vat", "--month", "3", "--lines"}, "vat: unknown option --lines"},
      {{"export", "--month"}, "export: --month needs a value"},
      {{"export", "--month=3", "--month", "4"},
       "export: --month is given twice"},
      {{"print", "journal", "--year", "1990"}, "print: unknown option --year"},
      {{"render", "-", "out.pdf"},
       "",
       std::nullopt,
       "render",
       {"-", "out.pdf"}},
      {{"export", "--month=3", "--output", "-"},
       "",
       std::nullopt,
       "export",
       {"--month=3", "--output", "-"}},
      // Program options after the command belong to the command.
      {{"vat", "--version"}, "vat: unknown option --version"},
  };
  for (const LineCase& c : cases) {
    std::string shown;
    for (const std::string& word : c.words) shown += word + ' ';
    SCOPED_TRACE(shown);
    app::Outcome<app::CommandLine> line = app::parseCommandLine(c.words);
    // A sound line has the empty message, so this one comparison covers acceptance and refusal
    // alike.
    EXPECT_EQ(c.error, line.status().message());
    // main() adds where help is to each of these.
    EXPECT_EQ(!line.ok(), line.status().pointsToHelp());
    // The result may be dereferenced only when the line was accepted. The second condition skips a
    // line that was accepted although a refusal was expected; the comparison above has already
    // reported it.
    if (!line.ok() || !c.error.empty()) continue;
    EXPECT_EQ(c.config, line->config);
    // A line without a command leaves the pointer null, which the table writes as "".
    EXPECT_EQ(c.command, line->command ? line->command->name : "");
    EXPECT_EQ(c.arguments, line->arguments);
    EXPECT_EQ(c.setPassword, line->setPassword);
    EXPECT_FALSE(line->help);
  }
}

// The rows cover swapped letters ("vta"), a missing one ("chek"), one too many ("checks") and mere
// beginnings ("ex", "a"). Words that resemble nothing, and the empty word, must give no suggestion
// rather than a poor one.
TEST(CommandLine, LikelyCommandIsTheOneClearlyClosest) {
  const std::pair<const char*, const char*> cases[] = {
      {"exprot", "export"},
      {"audit", "audit-export"},
      {"chek", "check"},
      {"yaer", "year"},
      {"prnt", "print"},
      {"rendr", "render"},
      {"vta", "vat"},
      {"ex", "export"},
      {"checks", "check"},
      {"a", "audit-export"},
      {"xyz", ""},
      {"ledger", ""},
      {"", ""},
      // As near to vat as to year: neither is clearly meant.
      {"yet", ""},
  };
  for (const auto& [typed, meant] : cases) {
    SCOPED_TRACE(typed);
    const app::CommandSpec* command = app::likelyCommand(typed);
    // No suggestion is a null pointer and compares as "".
    EXPECT_EQ(std::string(meant), command ? command->name : "");
  }
}

TEST(CommandLine, HelpAndVersionAnswerWhateverFollows) {
  // A --help in front ends the parsing: the unknown "ledger" is not refused, and in the next line
  // even the valid "vat" is not taken as the command. Behind a command, --help belongs to that
  // command instead.
  EXPECT_TRUE(app::parseCommandLine({"--help", "ledger"})->help);
  EXPECT_EQ(nullptr, app::parseCommandLine({"--help", "vat"})->command);
  // COMMAND --help asks for that command's usage, even among wrong words.
  for (const app::CommandArguments& words : std::vector<app::CommandArguments>{
           {"export", "--help"},
           {"export", "--bogus", "-h"},
           {"--config", "k", "export", "--month", "--help"}}) {
    app::Outcome<app::CommandLine> line = app::parseCommandLine(words);
    ASSERT_TRUE(line.ok()) << line.status().message();
    EXPECT_TRUE(line->help);
    ASSERT_NE(nullptr, line->command);
    EXPECT_EQ("export", line->command->name);
  }
  // The command's name is looked up before its --help counts, so there is no usage to show for an
  // unknown one.
  EXPECT_EQ("unknown command ledger",
            app::parseCommandLine({"ledger", "--help"}).status().message());
  EXPECT_TRUE(app::parseCommandLine({"-h"})->help);
  // As with --help in front, the words after --version are not examined, not even the unknown
  // option -q.
  app::Outcome<app::CommandLine> version =
      app::parseCommandLine({"--version", "vat", "-q"});
  ASSERT_TRUE(version.ok()) << version.status().message();
  EXPECT_TRUE(version->version);
}

// A flag and a value option of a made-up command, as a new option is added.
const app::CommandSpec kSample{
    "sample", "WORD", "", {{"--level", "N", ""}, {"--quiet", "", ""}}, nullptr};

// The spec is made up, so the rules are tested apart from the real commands. A value may follow as
// the next word or after "=", and "--level=" gives an empty value where a bare "--level" at the
// end is refused. A single "-" is an ordinary word. The first "--" is dropped, and a second one
// counts as a word.
TEST(CommandOptions, ValuesFlagsAndWords) {
  struct OptionCase {
    app::CommandArguments words;
    std::string error;
    // The comparator is part of the map's type and must match that of CommandOptions::values, or
    // the two maps could not be compared.
    std::map<std::string, std::string, std::less<>> values;
    std::vector<std::string> rest;
  };
  const OptionCase cases[] = {
      {{"w", "--level", "3"}, "", {{"--level", "3"}}, {"w"}},
      {{"--level=3", "w"}, "", {{"--level", "3"}}, {"w"}},
      {{"--level="}, "", {{"--level", ""}}, {}},
      {{"--quiet", "a", "b"}, "", {{"--quiet", ""}}, {"a", "b"}},
      {{"--quiet=yes"}, "sample: --quiet takes no value"},
      {{"--quiet", "--quiet"}, "sample: --quiet is given twice"},
      {{"--level"}, "sample: --level needs a value"},
      {{"--levels=3"}, "sample: unknown option --levels=3"},
      {{"-", "--level", "-"}, "", {{"--level", "-"}}, {"-"}},
      {{"-q"}, "sample: unknown option -q"},
      {{"--level", "1", "--", "--quiet", "--", "-x"},
       "",
       {{"--level", "1"}},
       {"--quiet", "--", "-x"}},
      {{"--", "--level"}, "", {}, {"--level"}},
  };
  for (const OptionCase& c : cases) {
    // Every row needs at least one word, since front() of an empty list is undefined.
    SCOPED_TRACE(c.words.front());
    app::Outcome<app::CommandOptions> options =
        app::parseCommandOptions(kSample, c.words);
    EXPECT_EQ(c.error, options.status().message());
    if (!options.ok() || !c.error.empty()) continue;
    EXPECT_EQ(c.values, options->values);
    EXPECT_EQ(c.rest, options->words);
  }
  app::Outcome<app::CommandOptions> given =
      app::parseCommandOptions(kSample, {"--quiet"});
  ASSERT_TRUE(given.ok());
  // A flag is stored with an empty value, so has() is what tells it from an option that was not
  // given.
  EXPECT_TRUE(given->has("--quiet"));
  EXPECT_FALSE(given->has("--level"));
  EXPECT_EQ("7", given->valueOr("--level", "7"));
}

// Each command's --help lists only what the command can end with: render
// listed the findings of check, the screens' printer and drive statuses.
TEST(CommandLine, EachCommandListsItsOwnExitStatuses) {
  const std::map<std::string, std::vector<std::string>> expected = {
      {"render", {"0", "1", "2"}},
      {"export", {"0", "1", "2", "3", "5"}},
      {"vat", {"0", "1", "2", "3", "5"}},
      {"print", {"0", "1", "2", "3", "5", "128+N"}},
      {"check", {"0", "1", "2", "3", "5"}},
      {"year", {"0", "1", "2", "3", "5"}},
      {"audit-export", {"0", "1", "2", "3", "5"}},
  };
  // The sizes are compared first, so a new command without a row here fails at once. In the loop,
  // at() throws for a command whose name the table lacks.
  ASSERT_EQ(expected.size(), app::commands().size());
  for (const app::CommandSpec& command : app::commands()) {
    SCOPED_TRACE(command.name);
    std::ostringstream help;
    app::printCommandUsage(command, help);
    // Cutting at the heading keeps the options listed above it out of the search. Without the
    // heading, find returns npos and substr throws. The text needs a variable of its own because
    // the regex iterators point into it.
    std::string statuses = help.str().substr(help.str().find("Exit status:"));
    std::vector<std::string> listed;
    // A status line is indented by exactly two blanks. Continuation lines with a deeper indent do
    // not match, because the third character must not be a blank.
    std::regex code(R"(\n  (\S+) )");
    for (std::sregex_iterator it(statuses.begin(), statuses.end(), code), end;
         it != end; ++it) {
      listed.push_back((*it)[1]);
    }
    // Comparing the lists as a whole also catches a wrong order and a status listed twice.
    EXPECT_EQ(expected.at(std::string(command.name)), listed);
  }
  EXPECT_EQ(std::string::npos, helpOf("render").find("check: findings"));
}

// The real program's status for a line, checked against its command's
// --help.
TEST(CommandLine, StatusesTheCommandsGiveAreInTheirHelp) {
  support::TempDirectory temp("kb-statuses");
  std::string root = temp.string();
  // Drive A: is an empty directory, so check and print have no month files to read and end with 5.
  std::filesystem::create_directory(root + "/A");
  // The temporary stream is closed at the end of the statement, so the settings are on disk before
  // the tool is started.
  std::ofstream(root + "/settings") << "drive_a = " << root << "/A\n"
                                    << "printer = " << root << "/lpt\n";
  struct StatusCase {
    std::string command;
    std::string words;
    std::string input;
    int status;
  };
  // The input is the line fed to the program. With 99999 vat ends with 3, while 12345 lets check
  // and print get as far as the empty drive.
  const StatusCase cases[] = {
      {"render", root + "/missing.prn " + root + "/out.pdf", "", 1},
      {"render", "only-one", "", 2},
      {"vat", "--month 3", "99999", 3},
      {"check", "", "12345", 5},
      {"print", "journal --month 3", "12345", 5},
      {"export", "--month 13", "12345", 2},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.command + " " + c.words);
    // The shell splits this line at blanks, which separates the words of a case but also means
    // that root must not contain any.
    support::ToolRun run = support::runTool(
        "echo " + c.input + " | " + KASSABUCH_BINARY + " --config " + root +
        "/settings " + c.command + " " + c.words);
    EXPECT_EQ(c.status, run.status) << run.output;
    // The line break and the blanks on both sides make the number stand alone, so that 1 is not
    // found in "128+N".
    EXPECT_NE(std::string::npos,
              helpOf(c.command).find("\n  " + std::to_string(c.status) + " "));
  }
}

TEST(CommandLine, UsageShowsEveryCommandWithItsOptions) {
  std::ostringstream usage;
  app::printUsage(usage);
  // The loop runs over the command table itself, so a new command or option that the usage leaves
  // out fails without a change here.
  for (const app::CommandSpec& command : app::commands()) {
    SCOPED_TRACE(command.name);
    EXPECT_NE(std::string::npos,
              usage.str().find("  " + std::string(command.name)));
    for (const app::OptionSpec& option : command.options) {
      EXPECT_NE(std::string::npos, usage.str().find(option.name));
    }
  }
  // Words first, then the options, the optional ones in brackets.
  EXPECT_NE(std::string::npos,
            usage.str().find("\n  print journal|distribution --month N "
                             "[--first-page P]\n"));
}

}  // namespace
