#include "app/command_line.h"

#include <algorithm>
#include <utility>

#include "app/audit_export.h"
#include "app/render_command.h"
#include "app/report_commands.h"
#include "app/year_end_commands.h"

namespace app {
namespace {

constexpr std::string_view kConfigOption = "--config";

int renderCommand(const Settings&, const CommandArguments& arguments) {
  return runRenderCommand(arguments);
}

const OptionSpec kMonth{kMonthOption, "N", "the month, 1 to 12", true};
const OptionSpec kOpening{kOpeningOption, "AMOUNT",
                          "the cash brought into the year (default: the\n"
                          "setting opening_cash, else 0)"};

}  // namespace

const std::vector<CommandSpec>& commands() {
  // One entry a command; its options one line each.
  static const std::vector<CommandSpec> kCommands = {
      {"render",
       "SPOOLFILE OUTPUT.pdf",
       "a printer spool file as PDF sheets, as the paper shows them",
       {},
       renderCommand,
       false},
      {"export",
       "",
       "month N as csv, ledger journal, workbook or DATEV batch",
       {kMonth,
        {kYearOption, "YYYY", "the year of the dates (default: books_year)"},
        {kFormatOption, "csv|ledger|xlsx|datev",
         "csv (the default), a ledger journal, an xlsx\n"
         "workbook or a DATEV batch (EXTF Buchungsstapel)"},
        {kByteOrderMarkOption, "",
         "begin the csv with a UTF-8 byte-order mark"},
        {kOutputOption, "FILE", "write to FILE instead of standard output"}},
       runExportCommand},
      {"vat",
       "",
       "the VAT of month N per rate: receipts, expenditures, balance",
       {kMonth, {kFormatOption, "table|csv", "a table (the default) or csv"}},
       runVatCommand},
      {"print",
       "journal|distribution",
       "print month N as menu choice 4 or 5 does, as one print job",
       {kMonth, {kFirstPageOption, "P", "the number of the first page"}},
       runPrintCommand},
      {"check",
       "",
       "check the books of month N or of every month file on the drive",
       {{kMonthOption, "N", "only this month, 1 to 12"}, kOpening},
       runCheckCommand},
      {"year",
       "",
       "the year's statement: months, cost centres, VAT, closing cash",
       {{kYearOption, "YYYY",
         "the year the month files hold (default: books_year)"},
        {kFormatOption, "table|csv|ledger|xlsx|datev",
         "a table (the default), csv, a ledger journal,\n"
         "a workbook or a DATEV batch"},
        kOpening},
       runYearCommand},
      {"audit-export",
       "DIR",
       "the year's books for a tax audit, with an index.xml",
       {{kYearOption, "YYYY",
         "the year the month files hold (default: books_year)"}},
       runAuditExportCommand},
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

namespace {

// The value of the option `spec`, named `name` in `word`: after "=" or
// the next word (`i` then moves past it); "" for a flag.
Outcome<std::string> optionValue(const OptionSpec& spec, std::string_view name,
                                 std::string_view word,
                                 const CommandArguments& arguments,
                                 std::size_t& i) {
  bool inlineValue = name.size() < word.size();
  if (spec.value.empty()) {
    if (inlineValue) {
      return Status::wrongUse(std::string(name) + " takes no value");
    }
    return std::string();
  }
  if (inlineValue) return std::string(word.substr(name.size() + 1));
  if (i + 1 < arguments.size()) return arguments[++i];
  return Status::wrongUse(std::string(name) + " needs a value");
}

// parseCommandOptions without the command's name in front of a fault.
Outcome<CommandOptions> readCommandWords(const CommandSpec& command,
                                         const CommandArguments& arguments) {
  CommandOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view word = arguments[i];
    // "-" alone names standard input or output.
    if (!word.starts_with("-") || word == "-") {
      options.words.emplace_back(word);
      continue;
    }
    std::string_view name = word.substr(0, word.find('='));
    auto spec = std::find_if(
        command.options.begin(), command.options.end(),
        [name](const OptionSpec& option) { return option.name == name; });
    if (spec == command.options.end()) {
      return Status::wrongUse("unknown option " + std::string(word));
    }
    Outcome<std::string> value = optionValue(*spec, name, word, arguments, i);
    if (!value.ok()) return value.status();
    if (!options.values.emplace(name, *value).second) {
      return Status::wrongUse(std::string(name) + " is given twice");
    }
  }
  return options;
}

// The line as the words give it, before the command is looked up.
struct LineWords {
  CommandLine line;
  bool inCommand = false;
  std::string_view commandName;
};

// Takes "--config FILE" or "--config=FILE" at words[i] into `line`, `i`
// moved past FILE; false when words[i] is another word.
Outcome<bool> takeConfig(const CommandArguments& words, std::size_t& i,
                         CommandLine& line) {
  std::string_view word = words[i];
  std::string config;
  if (word == kConfigOption) {
    if (i + 1 >= words.size()) {
      return Status::wrongUse("--config needs a file name");
    }
    config = words[++i];
  } else if (word.starts_with("--config=")) {
    config = word.substr(kConfigOption.size() + 1);
  } else {
    return false;
  }
  if (config.empty()) return Status::wrongUse("--config needs a file name");
  if (line.config) return Status::wrongUse("--config is given twice");
  line.config = std::move(config);
  return true;
}

Status takeProgramOption(std::string_view word, CommandLine& line) {
  if (word == "--help" || word == "-h") {
    line.help = true;
  } else if (word == "--version") {
    line.version = true;
  } else if (word == "--set-password") {
    line.setPassword = true;
  } else {
    return Status::wrongUse("unknown option " + std::string(word));
  }
  return {};
}

// Program options stand before the command; after its name every word but
// "--config FILE" belongs to the command.
Outcome<LineWords> readLineWords(const CommandArguments& words) {
  LineWords read;
  for (std::size_t i = 0; i < words.size(); ++i) {
    Outcome<bool> config = takeConfig(words, i, read.line);
    if (!config.ok()) return config.status();
    if (*config) continue;
    std::string_view word = words[i];
    if (read.inCommand) {
      read.line.arguments.emplace_back(word);
    } else if (word.starts_with("-")) {
      Status taken = takeProgramOption(word, read.line);
      if (!taken.ok()) return taken;
    } else {
      read.commandName = word;
      read.inCommand = true;
    }
  }
  return read;
}

}  // namespace

Outcome<CommandOptions> parseCommandOptions(const CommandSpec& command,
                                            const CommandArguments& arguments) {
  Outcome<CommandOptions> options = readCommandWords(command, arguments);
  if (options.ok()) return options;
  return Status::wrongUse(std::string(command.name) + ": " +
                          options.status().message());
}

Outcome<CommandLine> parseCommandLine(const CommandArguments& words) {
  Outcome<LineWords> read = readLineWords(words);
  if (!read.ok()) return read.status();
  CommandLine& line = read->line;
  if (line.setPassword && read->inCommand) {
    return Status::wrongUse("--set-password takes no command");
  }
  // --help and --version answer whatever follows them.
  if (line.help || line.version || !read->inCommand) return line;
  line.command = findCommand(read->commandName);
  if (line.command == nullptr) {
    return Status::wrongUse("unknown command " +
                            std::string(read->commandName));
  }
  // COMMAND --help answers whatever else stands there.
  line.help = std::any_of(
      line.arguments.begin(), line.arguments.end(),
      [](const std::string& word) { return word == "--help" || word == "-h"; });
  if (!line.help) {
    Outcome<CommandOptions> options =
        parseCommandOptions(*line.command, line.arguments);
    if (!options.ok()) return options.status();
  }
  return line;
}

namespace {

struct ExitStatus {
  std::string_view code;
  std::string_view meaning;
};

// Every exit status the program has, for --help and COMMAND --help.
constexpr ExitStatus kExitStatuses[] = {
    {"0", "done"},
    {"1",
     "an unexpected failure; output that could not be\nwritten (standard "
     "output, --output FILE); render: no\nPDF made; check: findings in the "
     "books"},
    {"2",
     "wrong use, unusable settings or a terminal that cannot\nshow the "
     "screen; nothing was touched"},
    {"3", "a wrong password (the commands that ask for it)"},
    {"4", "the printer never took the closing line and a key was\npressed"},
    {"5",
     "no report: no such month, nothing to print, no cost\ncentres, the "
     "printer or drive A: not ready, a drive\nor file failure"},
    {"6", "drive A: is in use by another program"},
    {"128+N",
     "ended by signal N, the terminal restored and a printer\ncommand "
     "ended with all it started"},
};

// The command's name, words and options, one item each.
std::vector<std::string> synopsis(const CommandSpec& command) {
  std::vector<std::string> items{std::string(command.name)};
  if (!command.words.empty()) items.emplace_back(command.words);
  for (const OptionSpec& option : command.options) {
    std::string item(option.name);
    if (!option.value.empty()) item += " " + std::string(option.value);
    items.push_back(option.required ? item : "[" + item + "]");
  }
  return items;
}

// `items` after `lead`, broken between items before column 80; the lines
// after the first start at `indent`.
void printWrapped(std::string_view lead, const std::vector<std::string>& items,
                  std::size_t indent, std::ostream& out) {
  constexpr std::size_t kWidth = 79;
  out << lead;
  std::size_t column = lead.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    bool first = i == 0;
    if (!first && column + 1 + items[i].size() > kWidth) {
      out << '\n' << std::string(indent, ' ');
      column = indent;
    } else if (!first) {
      out << ' ';
      ++column;
    }
    out << items[i];
    column += items[i].size();
  }
  out << '\n';
}

// "  NAME   help" with the help in its own column from `column`, below the
// name when the name is longer; a line break in `help` starts a line in
// that column.
void printEntry(std::string_view name, std::string_view help,
                std::size_t column, std::ostream& out) {
  out << "  " << name;
  if (name.size() + 4 > column) {
    out << '\n' << std::string(column, ' ');
  } else {
    out << std::string(column - 2 - name.size(), ' ');
  }
  for (char c : help) {
    out << c;
    if (c == '\n') out << std::string(column, ' ');
  }
  out << '\n';
}

void printOptionLine(std::string_view name, std::string_view help,
                     std::ostream& out) {
  printEntry(name, help, 24, out);
}

void printExitStatuses(std::ostream& out) {
  out << "\nExit status:\n";
  for (const ExitStatus& status : kExitStatuses) {
    printEntry(status.code, status.meaning, 10, out);
  }
}

}  // namespace

void printCommandUsage(const CommandSpec& command, std::ostream& out) {
  std::vector<std::string> items = synopsis(command);
  if (command.usesSettings) items.insert(items.begin(), "[--config FILE]");
  printWrapped("Usage: kassabuch ", items, 8, out);
  out << "\nkassabuch " << command.name << ": " << command.summary << ".\n";
  if (!command.usesSettings) out << "It needs no settings.\n";
  out << "\nOptions:\n";
  for (const OptionSpec& option : command.options) {
    std::string name(option.name);
    if (!option.value.empty()) name += " " + std::string(option.value);
    printOptionLine(name, option.help, out);
  }
  if (command.usesSettings) {
    printOptionLine("--config FILE", "the settings file", out);
  }
  printOptionLine("--help", "show this help", out);
  printExitStatuses(out);
}

void printUsage(std::ostream& out) {
  out << "Usage: kassabuch [--config FILE] [COMMAND ...]\n"
         "       kassabuch [--config FILE] --set-password\n"
         "\n"
         "Without a command, runs the cash book in this terminal (80 x 25).\n"
         "\n"
         "Options:\n"
         "  --config FILE    the settings file, which must exist (default:\n"
         "                   $XDG_CONFIG_HOME/kassabuch/settings, created "
         "when missing)\n"
         "  --set-password   read a new five-character access password from\n"
         "                   standard input and store its hash in the "
         "settings\n"
         "  --help           show this help\n"
         "  --version        show the version\n";
  out << "\nCommands:\n";
  for (const CommandSpec& command : commands()) {
    printWrapped("  ", synopsis(command), 6, out);
    out << "      " << command.summary << '\n';
  }
  out << "\n'kassabuch COMMAND --help' shows the options of one command.\n";
  printExitStatuses(out);
}

}  // namespace app
