#include "app/command_line.h"

#include <algorithm>

#include "app/render_command.h"
#include "app/report_commands.h"
#include "app/year_end_commands.h"

namespace app {
namespace {

constexpr std::string_view kConfigOption = "--config";

int renderCommand(const Settings&, const CommandArguments& arguments) {
  return runRenderCommand(arguments);
}

const OptionSpec kMonth{"--month", "N", "the month, 1 to 12", true};

}  // namespace

const std::vector<CommandSpec>& commands() {
  // One entry a command; its options one line each.
  static const std::vector<CommandSpec> kCommands = {
      {"render",
       "SPOOLFILE OUTPUT.pdf",
       "a spool file of the printer as PDF sheets, as the paper shows them",
       {},
       renderCommand,
       false},
      {"export",
       "",
       "the bookings of month N as csv or as a ledger journal",
       {kMonth,
        {"--year", "YYYY", "the year of the ledger journal's dates"},
        {"--format", "csv|ledger", "csv (the default) or a ledger journal"},
        {"--output", "FILE", "write to FILE instead of standard output"}},
       runExportCommand},
      {"vat",
       "",
       "the VAT of month N per key: receipts, expenditures, balance",
       {kMonth, {"--format", "table|csv", "a table (the default) or csv"}},
       runVatCommand},
      {"print",
       "journal|distribution",
       "print month N as menu choice 4 or 5 does, as one print job",
       {kMonth, {"--first-page", "P", "the number of the first page"}},
       runPrintCommand},
      {"check",
       "",
       "check the books of month N or of every month file on the drive",
       {{"--month", "N", "only this month, 1 to 12"}},
       runCheckCommand},
      {"year",
       "",
       "the year's statement: months, cost centres, VAT, the closing cash",
       {{"--year", "YYYY", "the year the twelve month files hold", true},
        {"--format", "table|csv", "a table (the default) or csv"}},
       runYearCommand},
  };
  return kCommands;
}

const CommandSpec* findCommand(std::string_view name) {
  for (const CommandSpec& command : commands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::string CommandOptions::valueOr(std::string_view name,
                                    std::string_view fallback) const {
  auto it = values.find(name);
  return it == values.end() ? std::string(fallback) : it->second;
}

CommandOptions parseCommandOptions(const CommandSpec& command,
                                   const CommandArguments& arguments) {
  CommandOptions options;
  for (std::size_t i = 0; i < arguments.size() && options.error.empty(); ++i) {
    std::string_view word = arguments[i];
    if (!word.starts_with("-")) {
      options.words.emplace_back(word);
      continue;
    }
    std::string_view name = word.substr(0, word.find('='));
    auto spec = std::find_if(
        command.options.begin(), command.options.end(),
        [name](const OptionSpec& option) { return option.name == name; });
    if (spec == command.options.end()) {
      options.error = "unknown option " + std::string(word);
      break;
    }
    std::string value;
    bool inlineValue = name.size() < word.size();
    if (spec->value.empty()) {
      if (inlineValue) {
        options.error = std::string(name) + " takes no value";
        break;
      }
    } else if (inlineValue) {
      value = word.substr(name.size() + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      options.error = std::string(name) + " needs a value";
      break;
    }
    if (!options.values.emplace(name, value).second) {
      options.error = std::string(name) + " is given twice";
    }
  }
  if (!options.error.empty()) {
    options.error = std::string(command.name) + ": " + options.error;
  }
  return options;
}

// Program options stand before the command; after its name every word but
// "--config FILE" belongs to the command.
CommandLine parseCommandLine(const CommandArguments& words) {
  CommandLine line;
  bool inCommand = false;
  std::string_view commandName;
  for (std::size_t i = 0; i < words.size() && line.error.empty(); ++i) {
    std::string_view word = words[i];
    std::optional<std::string> config;
    if (word == kConfigOption) {
      if (i + 1 >= words.size()) {
        line.error = "--config needs a file name";
        break;
      }
      config = words[++i];
    } else if (word.starts_with("--config=")) {
      config = std::string(word.substr(kConfigOption.size() + 1));
    }
    if (config) {
      if (line.config) line.error = "--config is given twice";
      if (config->empty()) line.error = "--config needs a file name";
      line.config = *config;
    } else if (inCommand) {
      line.arguments.emplace_back(word);
    } else if (word == "--help" || word == "-h") {
      line.help = true;
    } else if (word == "--version") {
      line.version = true;
    } else if (word == "--set-password") {
      line.setPassword = true;
    } else if (word.starts_with("-")) {
      line.error = "unknown option " + std::string(word);
    } else {
      commandName = word;
      inCommand = true;
    }
  }
  if (line.error.empty() && line.setPassword && inCommand) {
    line.error = "--set-password takes no command";
  }
  // --help and --version answer whatever follows them.
  if (!line.error.empty() || line.help || line.version || !inCommand) {
    return line;
  }
  line.command = findCommand(commandName);
  if (line.command == nullptr) {
    line.error = "unknown command " + std::string(commandName);
  } else {
    line.error = parseCommandOptions(*line.command, line.arguments).error;
  }
  return line;
}

void printUsage(std::ostream& out) {
  out << "Usage: kassabuch [--config FILE] [COMMAND ...]\n"
         "       kassabuch [--config FILE] --set-password\n"
         "\n"
         "Without a command, runs the cash book in this terminal (80 x 25).\n"
         "\n"
         "Options:\n"
         "  --config FILE    the settings file (default:\n"
         "                   $XDG_CONFIG_HOME/kassabuch/settings, created "
         "when missing)\n"
         "  --set-password   read a new five-character access password from\n"
         "                   standard input and store its hash in the "
         "settings\n"
         "  --help           show this help\n"
         "  --version        show the version\n";
  out << "\nCommands:\n";
  for (const CommandSpec& command : commands()) {
    out << "  " << command.name;
    if (!command.words.empty()) out << ' ' << command.words;
    for (const OptionSpec& option : command.options) {
      out << (option.required ? " " : " [") << option.name;
      if (!option.value.empty()) out << ' ' << option.value;
      if (!option.required) out << ']';
    }
    out << "\n      " << command.summary << '\n';
  }
  out << "\nExit status: 0 done, 1 check found something, 2 wrong use or "
         "unusable\nsettings, 3 wrong password, 4 the printer never took the "
         "closing line,\n5 no report (no such month, nothing to print, "
         "printer not ready, drive\nfailure), 6 drive A: in use by another "
         "program.\n";
}

}  // namespace app
