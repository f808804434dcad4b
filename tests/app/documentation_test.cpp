// The man page, the bash completion and --help against the command table,
// so that a command or option added to the program cannot be missing from
// what a user reads or completes.
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

std::string sourceFile(const std::string& name) {
  std::ifstream in(std::string(KASSABUCH_SOURCE_DIR) + "/" + name);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The man page's part about one command: from its "## NAME" heading to the
// next heading.
std::string manPart(const std::string& page, std::string_view command) {
  std::size_t start = page.find("\n## " + std::string(command) + ' ');
  if (start == std::string::npos) {
    start = page.find("\n## " + std::string(command) + '\n');
  }
  if (start == std::string::npos) return {};
  std::size_t end = page.find("\n#", start + 1);
  return page.substr(start, end - start);
}

TEST(Documentation, ManPageDescribesEveryCommandAndOption) {
  std::string page = sourceFile("docs/kassabuch.1.scd");
  ASSERT_FALSE(page.empty());
  for (const app::CommandSpec& command : app::commands()) {
    SCOPED_TRACE(command.name);
    std::string part = manPart(page, command.name);
    ASSERT_FALSE(part.empty()) << "no \"## " << command.name << "\" part";
    for (const app::OptionSpec& option : command.options) {
      EXPECT_NE(std::string::npos,
                part.find("\n*" + std::string(option.name) + "*"))
          << option.name << " has no entry of its own";
    }
  }
}

// What the completion offers after `line` (the word being completed last,
// empty for a fresh word).
std::set<std::string> completions(const std::string& line) {
  std::string script = "source \"" + std::string(KASSABUCH_SOURCE_DIR) +
                       "/packaging/kassabuch.bash\"; COMP_WORDS=(" + line +
                       "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _kassabuch; "
                       "printf \"%s\\n\" \"${COMPREPLY[@]}\"";
  // The script holds no ' of its own, so it can stand in one shell word.
  std::string command = "bash -c '" + script + "'";
  std::set<std::string> words;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return words;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string word(buffer);
    if (!word.empty() && word.back() == '\n') word.pop_back();
    if (!word.empty()) words.insert(word);
  }
  pclose(pipe);
  return words;
}

TEST(Documentation, CompletionOffersEveryCommandAndOption) {
  std::set<std::string> first = completions("kassabuch \"\"");
  for (const char* option : {"--config", "--set-password", "--help"}) {
    EXPECT_TRUE(first.contains(option)) << option;
  }
  for (const app::CommandSpec& command : app::commands()) {
    SCOPED_TRACE(command.name);
    EXPECT_TRUE(first.contains(std::string(command.name)));
    if (command.options.empty()) continue;
    std::set<std::string> offered =
        completions("kassabuch " + std::string(command.name) + " --");
    for (const app::OptionSpec& option : command.options) {
      EXPECT_TRUE(offered.contains(std::string(option.name))) << option.name;
    }
    EXPECT_TRUE(offered.contains("--help"));
  }
  // The values of a choice, also after "=".
  EXPECT_EQ((std::set<std::string>{"csv", "ledger", "xlsx", "datev"}),
            completions("kassabuch export --format \"\""));
  EXPECT_EQ((std::set<std::string>{"table"}),
            completions("kassabuch vat --format = t"));
}

TEST(Documentation, HelpListsEveryExitStatusTheReadmeLists) {
  std::string readme = sourceFile("README.md");
  std::size_t start = readme.find("\nExit status:");
  ASSERT_NE(std::string::npos, start);
  std::string paragraph =
      readme.substr(start, readme.find("\n\n", start + 1) - start);
  std::ostringstream usage;
  app::printUsage(usage);
  std::string help = usage.str().substr(usage.str().find("\nExit status:"));
  std::regex status(R"((?:: |; )(\d+) )");
  int found = 0;
  for (std::sregex_iterator it(paragraph.begin(), paragraph.end(), status), end;
       it != end; ++it, ++found) {
    std::string code = (*it)[1];
    EXPECT_TRUE(std::regex_search(help, std::regex("\n  " + code + "[ +]")))
        << "exit status " << code << " is not in --help";
  }
  EXPECT_GE(found, 8);
}

// A help line of 82 to 90 characters wrapped in an 80-column terminal.
TEST(Documentation, EveryHelpLineFitsAnEightyColumnTerminal) {
  std::vector<std::string> helps;
  std::ostringstream usage;
  app::printUsage(usage);
  helps.push_back(usage.str());
  for (const app::CommandSpec& command : app::commands()) {
    std::ostringstream help;
    app::printCommandUsage(command, help);
    helps.push_back(help.str());
  }
  for (const std::string& help : helps) {
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), 80u) << line;
    }
  }
}

}  // namespace
