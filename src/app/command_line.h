// The command line: `kassabuch [--config FILE] [COMMAND ...]`. Options
// start with "--"; commands do not. `--config FILE` (or `--config=FILE`)
// may stand before or after the command; the other program options
// (--help, --version, --set-password) stand before it. After the command's
// name every other word belongs to the command, whose options are checked
// against its line in the command table before anything is touched. A
// word "--" ends the options, as everywhere: each word after it is a word
// of the command, whatever it starts with (a spool file named "-odd.prn").
//
// A command is one entry of the table in command_line.cpp: its name, the
// words it takes, its options (a value option or a flag each) and the
// function that runs it. The usage text is made from that table.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "app/status.h"

namespace app {

using CommandArguments = std::vector<std::string>;

// The option names the table gives and the commands read back.
inline constexpr std::string_view kMonthOption = "--month";
inline constexpr std::string_view kYearOption = "--year";
inline constexpr std::string_view kFormatOption = "--format";
inline constexpr std::string_view kOutputOption = "--output";
inline constexpr std::string_view kByteOrderMarkOption = "--bom";
inline constexpr std::string_view kFirstPageOption = "--first-page";
inline constexpr std::string_view kOpeningOption = "--opening";

/// One option of a command: "--name VALUE" / "--name=VALUE", or a flag
/// "--name" when `value` is empty.
struct OptionSpec {
  std::string_view name;
  /// What the value is, for the usage text ("N", "FILE", "csv|ledger");
  /// empty for a flag.
  std::string_view value;
  std::string_view help;
  /// Shown without brackets in the usage text; the command itself says
  /// when a required option is missing.
  bool required = false;
};

/// An exit status as --help lists it: "0", "128+N".
struct ExitStatus {
  std::string_view code;
  /// English, marked for the catalogue; a line break starts a line.
  std::string_view meaning;
};

/// A command that works on the settings' drive and printer (or only on the
/// files it is given) without the dialogues.
struct CommandSpec {
  std::string_view name;
  /// The words that are not options, for the usage text ("journal|
  /// distribution", "SPOOLFILE OUTPUT.pdf"); empty when none.
  std::string_view words;
  std::string_view summary;
  std::vector<OptionSpec> options;
  /// Gets the words after the command's name, tells what went wrong and
  /// returns the exit status.
  int (*run)(const Settings& settings, const CommandArguments& arguments);
  /// A command that reads only the files it is given neither needs nor
  /// creates the settings.
  bool usesSettings = true;
  /// The exit statuses this command can end with, in order, for its
  /// --help; the program's --help lists every one.
  std::vector<ExitStatus> exitStatuses;
};

/// Every command, in the order the usage text shows them.
const std::vector<CommandSpec>& commands();
/// nullptr when there is no such command.
const CommandSpec* findCommand(std::string_view name);

/// A command's words after its options are taken out.
struct CommandOptions {
  /// Value options by name ("--month" -> "3"); a given flag maps to "".
  std::map<std::string, std::string, std::less<>> values;
  /// The words that are not options, in order.
  std::vector<std::string> words;

  bool has(std::string_view name) const { return values.contains(name); }
  std::string valueOr(std::string_view name, std::string_view fallback) const;
};

/// Pure. Options of `command` as "--name VALUE" or "--name=VALUE" (a flag
/// takes no value); each at most once; any other word starting with "-"
/// but "-" itself (standard input or output) is wrong use, told as
/// "COMMAND: what is wrong". Every word after the first "--" is a word.
/// `--config` must already be taken out.
Outcome<CommandOptions> parseCommandOptions(const CommandSpec& command,
                                            const CommandArguments& arguments);

struct CommandLine {
  std::optional<std::string> config;
  bool help = false;
  bool version = false;
  bool setPassword = false;
  /// nullptr for the cash book itself. With `help`, the command whose
  /// usage is asked for.
  const CommandSpec* command = nullptr;
  /// The command's words after its name, without --config; a "--" that
  /// ended the options stays in front of the words it made words.
  CommandArguments arguments;
};

/// Pure. `words` are the words after the program's name; a line that is
/// not sound is wrong use. An unknown command is told with the command
/// that was likely meant, where one is clearly the closest.
Outcome<CommandLine> parseCommandLine(const CommandArguments& words);

/// The command whose name `typed` likely is a slip of: the one `typed`
/// begins, or the one within two typing slips (a letter wrong, missing,
/// added, or two letters swapped) when no other is as close; nullptr when
/// none is clearly meant.
const CommandSpec* likelyCommand(std::string_view typed);

/// The text of `kassabuch --help`.
void printUsage(std::ostream& out);
/// The text of `kassabuch COMMAND --help`.
void printCommandUsage(const CommandSpec& command, std::ostream& out);

}  // namespace app
