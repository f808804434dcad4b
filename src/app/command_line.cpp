/*
 * Turns the program's words into a CommandLine and prints the help, both from the one table in
 * commands(). parseCommandLine lets readLineWords split the words into program options, a
 * command's name and that command's own words, then looks the name up and checks the command's
 * words with parseCommandOptions, so that a fault is told before the command runs. A name the
 * table lacks goes to likelyCommand for a suggestion. Faults come back as a wrong-use Status with
 * a translated message. printUsage and printCommandUsage lay out the same table entries as wrapped
 * items and columns.
 */
#include "app/command_line.h"

#include <algorithm>
#include <utility>

#include "app/audit_export.h"
#include "app/render_command.h"
#include "app/report_commands.h"
#include "app/year_end_commands.h"
#include "base/translation.h"

namespace app {
namespace {

constexpr std::string_view kConfigOption = "--config";
constexpr std::string_view kEndOfOptions = "--";

// render reads its two words as they are; the line is checked before
// this runs, so only a "--" in front of them is left to take out.
int renderCommand(const Settings&, const CommandArguments& arguments) {
  // The table must keep an entry named render, since the result of findCommand is used as it is.
  // Words that do not parse are handed on unchanged.
  Outcome<CommandOptions> options =
      parseCommandOptions(*findCommand("render"), arguments);
  return runRenderCommand(options.ok() ? options->words : arguments);
}

// The last value marks the option as required: synopsis prints it bare, and the options without
// the mark in brackets. Parsing does not ask for it, so a line that lacks it still gets as far as
// the command.
const OptionSpec kMonth{kMonthOption, "N", base::trLater("the month, 1 to 12"),
                        true};
const OptionSpec kOpening{
    kOpeningOption, "AMOUNT",
    base::trLater("the cash brought into the year (default: the\n"
                  "setting opening_cash, else 0)")};
const OptionSpec kBooksYear{
    kYearOption, "YYYY",
    base::trLater("the year the month files hold (default: books_year)")};

// What each command can end with. A report command reads the password and
// drive A: and writes its report; the screen program's statuses (4, 6)
// belong to none of them, as they run beside it.
const ExitStatus kDone{"0", base::trLater("done")};
const ExitStatus kWrongUse{
    "2", base::trLater("wrong use or unusable settings; nothing was touched")};
const ExitStatus kWrongPassword{"3", base::trLater("a wrong password")};
const ExitStatus kNoReport{
    "5", base::trLater("no report: no such month, nothing to report, drive "
                       "A: not\nready, a drive or file failure")};
const ExitStatus kStopped{
    "128+N", base::trLater("ended by signal N, a printer command ended with "
                           "all it\nstarted")};

const ExitStatus kOutputLost{
    "1", base::trLater("output that could not be written (standard output, "
                       "\n--output FILE); an unexpected failure")};
// For the commands whose option list has no output file; kOutputLost goes with export, which has
// one.
const ExitStatus kStandardOutputLost{
    "1", base::trLater("standard output could not be written; an "
                       "unexpected\nfailure")};

}  // namespace

// The table is built at the first call and lives until the program ends, so the pointers
// findCommand and likelyCommand return into it stay good. Its order is the order of the commands
// in the help. A new entry is found, checked and listed without a change elsewhere in the parsing
// or the printing.
const std::vector<CommandSpec>& commands() {
  // One entry a command; its options one line each.
  static const std::vector<CommandSpec> kCommands = {
      {"render",
       "SPOOLFILE OUTPUT.pdf",
       base::trLater(
           "a printer spool file as PDF sheets, as the paper shows them"),
       {},
       renderCommand,
       false,
       {kDone,
        {"1", base::trLater("no PDF made (a message says why)")},
        {"2", base::trLater("wrong use; nothing was touched")}}},
      {"export",
       "",
       base::trLater("month N as csv, ledger journal, workbook or DATEV batch"),
       {kMonth,
        {kYearOption, "YYYY",
         base::trLater("the year of the dates (default: books_year)")},
        {kFormatOption, "csv|ledger|xlsx|datev",
         base::trLater("csv (the default), a ledger journal, an xlsx\n"
                       "workbook or a DATEV batch (EXTF Buchungsstapel)")},
        {kByteOrderMarkOption, "",
         base::trLater("begin the csv with a UTF-8 byte-order mark")},
        {kOutputOption, "FILE",
         base::trLater("write to FILE instead of standard output")}},
       runExportCommand,
       true,
       {kDone, kOutputLost, kWrongUse, kWrongPassword, kNoReport}},
      {"vat",
       "",
       base::trLater(
           "the VAT of month N per rate: receipts, expenditures, balance"),
       {kMonth,
        {kFormatOption, "table|csv",
         base::trLater("a table (the default) or csv")}},
       runVatCommand,
       true,
       {kDone, kStandardOutputLost, kWrongUse, kWrongPassword, kNoReport}},
      {"print",
       "journal|distribution",
       base::trLater(
           "print month N as menu choice 4 or 5 does, as one print job"),
       {kMonth,
        {kFirstPageOption, "P", base::trLater("the number of the first page")}},
       runPrintCommand,
       true,
       {kDone,
        {"1", base::trLater("an unexpected failure")},
        kWrongUse,
        kWrongPassword,
        {"5", base::trLater("no report: no such month, nothing to print, no "
                            "cost\ncentres, the printer or drive A: not "
                            "ready, a drive\nor file failure")},
        kStopped}},
      {"check",
       "",
       base::trLater(
           "check the books of month N or of every month file on the drive"),
       {{kMonthOption, "N", base::trLater("only this month, 1 to 12")},
        kOpening},
       runCheckCommand,
       true,
       {kDone,
        {"1", base::trLater("findings in the books; standard output could "
                            "not be\nwritten; an unexpected failure")},
        kWrongUse,
        kWrongPassword,
        {"5", base::trLater("no month file, drive A: not ready, a drive or "
                            "file\nfailure")}}},
      {"year",
       "",
       base::trLater(
           "the year's statement: months, cost centres, VAT, closing cash"),
       {kBooksYear,
        {kFormatOption, "table|csv|ledger|xlsx|datev",
         base::trLater("a table (the default), csv, a ledger journal,\n"
                       "a workbook or a DATEV batch")},
        kOpening},
       runYearCommand,
       true,
       {kDone, kStandardOutputLost, kWrongUse, kWrongPassword, kNoReport}},
      {"audit-export",
       "DIR",
       base::trLater("the year's books for a tax audit, with an index.xml"),
       {kBooksYear},
       runAuditExportCommand,
       true,
       {kDone,
        {"1", base::trLater("the export could not be written whole; an\n"
                            "unexpected failure")},
        kWrongUse,
        kWrongPassword,
        kNoReport}},
  };
  return kCommands;
}

// Only the exact name matches, letter case included; nullptr means there is no such command.
const CommandSpec* findCommand(std::string_view name) {
  for (const CommandSpec& command : commands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::string CommandOptions::valueOr(std::string_view name,
                                    std::string_view fallback) const {
  // A flag that was given is stored with an empty value, so it answers "" here; the fallback is
  // for options that were not given at all.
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
  // The name ends before the first "=", so a word longer than its name carries a value. In
  // "--year=1987" the name has 6 characters and the word 11, and the value starts at 7. "--year="
  // gives an empty value and does not reach for the next word.
  bool inlineValue = name.size() < word.size();
  if (spec.value.empty()) {
    if (inlineValue) {
      return Status::wrongUse(
          base::fill(base::tr("{1} takes no value"), {name}));
    }
    return std::string();
  }
  if (inlineValue) return std::string(word.substr(name.size() + 1));
  // The next word is the value whatever it looks like, even one that starts with "-". Moving `i`
  // keeps the caller's loop from reading it a second time.
  if (i + 1 < arguments.size()) return arguments[++i];
  return Status::wrongUse(base::fill(base::tr("{1} needs a value"), {name}));
}

Status unknownOption(std::string_view word) {
  return Status::wrongUse(base::fill(base::tr("unknown option {1}"), {word}));
}

// parseCommandOptions without the command's name in front of a fault.
Outcome<CommandOptions> readCommandWords(const CommandSpec& command,
                                         const CommandArguments& arguments) {
  CommandOptions options;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view word = arguments[i];
    // Only the first "--" is dropped; a second one is an ordinary word.
    if (word == kEndOfOptions && !optionsEnded) {
      optionsEnded = true;
      continue;
    }
    // "-" alone names standard input or output.
    if (optionsEnded || !word.starts_with("-") || word == "-") {
      options.words.emplace_back(word);
      continue;
    }
    // Without "=" find gives npos, and the name is the whole word.
    std::string_view name = word.substr(0, word.find('='));
    auto spec = std::find_if(
        command.options.begin(), command.options.end(),
        [name](const OptionSpec& option) { return option.name == name; });
    if (spec == command.options.end()) return unknownOption(word);
    Outcome<std::string> value = optionValue(*spec, name, word, arguments, i);
    if (!value.ok()) return value.status();
    // emplace leaves an existing entry alone and says so, which is how a repeated option is found.
    // How many words there are is not judged here: audit-export, for one, counts its own in
    // auditRequest.
    if (!options.values.emplace(name, *value).second) {
      return Status::wrongUse(
          base::fill(base::tr("{1} is given twice"), {name}));
    }
  }
  return options;
}

// The line as the words give it, before the command is looked up.
struct LineWords {
  CommandLine line;
  // Kept apart from commandName because a command's name may be typed as an empty word, which must
  // still count as a command and be refused as unknown.
  bool inCommand = false;
  bool optionsEnded = false;
  // Points into the caller's words, so it must not be used after they are gone.
  std::string_view commandName;
};

Status configWithoutFile() {
  return Status::wrongUse(base::tr("--config needs a file name"));
}

// Takes "--config FILE" or "--config=FILE" at words[i] into `line`, `i`
// moved past FILE; false when words[i] is another word.
Outcome<bool> takeConfig(const CommandArguments& words, std::size_t& i,
                         CommandLine& line) {
  std::string_view word = words[i];
  std::string config;
  // The whole word must match, or begin with "--config=". A longer option such as "--configure" is
  // therefore not taken here and goes on to the reader of the other options.
  if (word == kConfigOption) {
    if (i + 1 >= words.size()) return configWithoutFile();
    config = words[++i];
  } else if (word.starts_with("--config=")) {
    config = word.substr(kConfigOption.size() + 1);
  } else {
    return false;
  }
  // Both spellings meet here, so "--config=" and an empty next word are refused alike.
  if (config.empty()) return configWithoutFile();
  // The file may be named before or after the command, but once in the whole line.
  if (line.config) {
    return Status::wrongUse(
        base::fill(base::tr("{1} is given twice"), {kConfigOption}));
  }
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
    return unknownOption(word);
  }
  return {};
}

// Program options stand before the command; after its name every word but
// "--config FILE" belongs to the command. After "--" every word is one:
// the command's name first, if none came before, then its words, which
// the command's own reading then takes as words too.
Outcome<LineWords> readLineWords(const CommandArguments& words) {
  LineWords read;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string_view word = words[i];
    // From here on words are only sorted, not read as options. "-- year --year" gives the command
    // year with the arguments "--" and "--year", and the last of these is a plain word to the
    // command. "--config F year --year 1987" gives the file F, the command year and the arguments
    // "--year" and "1987".
    if (read.optionsEnded) {
      if (read.inCommand) {
        read.line.arguments.emplace_back(word);
      } else {
        read.commandName = word;
        read.inCommand = true;
        // The "--" came before the command, so it was not stored then. It is put in front of the
        // arguments now, or parseCommandOptions would read the words after it as options again.
        read.line.arguments.emplace_back(kEndOfOptions);
      }
      continue;
    }
    // This comes before the command gets its words, so "--config FILE" is taken out even where it
    // follows the command's name. Only "--" ends that, which is why the branch above must come
    // first.
    Outcome<bool> config = takeConfig(words, i, read.line);
    if (!config.ok()) return config.status();
    if (*config) continue;
    if (word == kEndOfOptions) {
      read.optionsEnded = true;
      // After the command's name the "--" is kept among the arguments, where the command's own
      // parsing needs it.
      if (read.inCommand) read.line.arguments.emplace_back(word);
    } else if (read.inCommand) {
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
  // Every fault of a command's words gets the command's name in front here, so the messages below
  // this call do not carry it.
  Outcome<CommandOptions> options = readCommandWords(command, arguments);
  if (options.ok()) return options;
  return Status::wrongUse(
      base::fill("{1}: {2}", {command.name, options.status().message()}));
}

namespace {

// The optimal string alignment distance: the fewest letters changed,
// left out, put in or swapped with their neighbour that make `a` into
// `b`, each letter in at most one swap.
std::size_t slipDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i letters of `a` and the first j letters of `b`. Row
  // and column 0 stand for an empty beginning, where every letter has to be put in or left out.
  std::vector<std::vector<std::size_t>> d(
      a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
      // In this order: a letter of `a` left out, a letter of `b` put in, and a letter kept for 0
      // or changed for 1.
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
      // The last two letters are the same pair the other way round, so one swap is added to the
      // distance before the pair. "chekc" and "check" agree in "che", which makes d[3][3] 0 and
      // the result 1; two changed letters would have cost 2. The test for i and j above 1 keeps
      // the indexes from falling below 0.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

const CommandSpec* likelyCommand(std::string_view typed) {
  // More slips than this make another word, not a mistyped command.
  constexpr std::size_t kMostSlips = 2;
  // Every name begins with the empty text and short names would be near it, so nothing is
  // suggested for it.
  if (typed.empty()) return nullptr;
  const CommandSpec* begun = nullptr;
  int begunCount = 0;
  const CommandSpec* closest = nullptr;
  // Starting one above the limit lets the plain "less than" below accept only distances of 2 or
  // fewer.
  std::size_t closestDistance = kMostSlips + 1;
  bool tied = false;
  for (const CommandSpec& command : commands()) {
    if (command.name.starts_with(typed)) {
      begun = &command;
      ++begunCount;
    }
    std::size_t distance = slipDistance(typed, command.name);
    if (distance < closestDistance) {
      closest = &command;
      closestDistance = distance;
      tied = false;
    } else if (distance == closestDistance) {
      // With "prt", vat and print are both 2 slips away, so neither is suggested. A distance of 3
      // can also set this while `closest` is still null, which does no harm: the answer is nullptr
      // either way, and a nearer command clears the mark.
      tied = true;
    }
  }
  // A beginning that fits one command alone wins over the distance: "aud" means audit-export,
  // though 9 letters are missing. If it fits several, the distance decides.
  if (begunCount == 1) return begun;
  return tied ? nullptr : closest;
}

namespace {

Status unknownCommand(std::string_view name) {
  // The likely command is only named in the message; the line is refused all the same.
  const CommandSpec* meant = likelyCommand(name);
  if (meant == nullptr) {
    return Status::wrongUse(
        base::fill(base::tr("unknown command {1}"), {name}));
  }
  return Status::wrongUse(base::fill(
      base::tr("unknown command {1}; did you mean {2}?"), {name, meant->name}));
}

}  // namespace

Outcome<CommandLine> parseCommandLine(const CommandArguments& words) {
  Outcome<LineWords> read = readLineWords(words);
  if (!read.ok()) return read.status();
  CommandLine& line = read->line;
  // Tested before the help, so --set-password beside a command is refused even when --help is
  // given too.
  if (line.setPassword && read->inCommand) {
    return Status::wrongUse(base::tr("--set-password takes no command"));
  }
  // --help and --version answer whatever follows them.
  if (line.help || line.version || !read->inCommand) return line;
  line.command = findCommand(read->commandName);
  if (line.command == nullptr) return unknownCommand(read->commandName);
  // COMMAND --help answers whatever else stands there, but for the words
  // after "--", which are no options.
  auto optionsEnd =
      std::find(line.arguments.begin(), line.arguments.end(), kEndOfOptions);
  // The words are searched before they are parsed, so "year --nosuch --help" shows the help and
  // not the fault. A "--help" that stands where an option's value would be counts as well.
  line.help = std::any_of(
      line.arguments.begin(), optionsEnd,
      [](const std::string& word) { return word == "--help" || word == "-h"; });
  if (!line.help) {
    // The options are parsed only to find faults and then dropped. The line keeps the plain words,
    // and the command parses them again when it runs, as renderCommand does.
    Outcome<CommandOptions> options =
        parseCommandOptions(*line.command, line.arguments);
    if (!options.ok()) return options.status();
  }
  return line;
}

namespace {

// Every exit status the program has, for --help.
const ExitStatus kExitStatuses[] = {
    {"0", base::trLater("done")},
    {"1", base::trLater("an unexpected failure; output that could not be\n"
                        "written (standard output, --output FILE); render: "
                        "no\nPDF made; check: findings in the books")},
    {"2", base::trLater("wrong use, unusable settings or a terminal that "
                        "cannot\nshow the screen; nothing was touched")},
    {"3", base::trLater("a wrong password (the commands that ask for it)")},
    {"4", base::trLater("the printer never took the closing line and a key "
                        "was\npressed")},
    {"5", base::trLater("no report: no such month, nothing to print, no "
                        "cost\ncentres, the printer or drive A: not ready, "
                        "a drive\nor file failure")},
    {"6", base::trLater("drive A: is in use by another program")},
    {"128+N", base::trLater("ended by signal N, the terminal restored and a "
                            "printer\ncommand ended with all it started")},
};

// A text of the tables above in the user's language. The tables hold
// literals only, so each view ends where its literal does; an empty text
// stays empty, as the catalogue would answer it with its own header.
std::string_view translated(std::string_view english) {
  return english.empty() ? english : base::tr(english.data());
}

// The command's name, words and options, one item each.
std::vector<std::string> synopsis(const CommandSpec& command) {
  // An option and its value form one item, so that printWrapped never parts them at a line end.
  // For audit-export the items are "audit-export", "DIR" and "[--year YYYY]".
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
    // The 1 is the space before the item. At column 60 an item of 18 characters ends at 79 and
    // fits, while one of 19 starts a new line, where the indent takes the place of the space. The
    // first item always follows the lead, and an item too long for a line is not cut.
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
  // Two spaces stand before the name and at least two after it. With the help at column 24, a name
  // of 20 characters still fits and one of 21 gets a line to itself. The test also keeps the
  // unsigned subtraction below from going under 0.
  if (name.size() + 4 > column) {
    out << '\n' << std::string(column, ' ');
  } else {
    out << std::string(column - 2 - name.size(), ' ');
  }
  // The text is translated first, so the line breaks of the translation are the ones that count.
  // `help` must come from a literal, because translated() hands on its bare pointer.
  for (char c : translated(help)) {
    out << c;
    if (c == '\n') out << std::string(column, ' ');
  }
  out << '\n';
}

void printOptionLine(std::string_view name, std::string_view help,
                     std::ostream& out) {
  printEntry(name, help, 24, out);
}

// A template, so that the one loop serves both a command's own list and the array kExitStatuses.
template <typename Statuses>
void printExitStatuses(const Statuses& statuses, std::ostream& out) {
  out << '\n' << base::tr("Exit status:") << '\n';
  for (const ExitStatus& status : statuses) {
    printEntry(status.code, status.meaning, 10, out);
  }
}

}  // namespace

void printCommandUsage(const CommandSpec& command, std::ostream& out) {
  std::vector<std::string> items = synopsis(command);
  // It goes in front of the command's name, as a program option is shown, though readLineWords
  // accepts it after the name too.
  if (command.usesSettings) items.insert(items.begin(), "[--config FILE]");
  printWrapped(std::string(base::tr("Usage:")) + " kassabuch ", items, 8, out);
  out << '\n'
      << base::fill(base::tr("kassabuch {1}: {2}."),
                    {command.name, translated(command.summary)})
      << '\n';
  if (!command.usesSettings) out << base::tr("It needs no settings.") << '\n';
  out << '\n' << base::tr("Options:") << '\n';
  for (const OptionSpec& option : command.options) {
    std::string name(option.name);
    if (!option.value.empty()) name += " " + std::string(option.value);
    printOptionLine(name, option.help, out);
  }
  // --config and --help are in no command's option list, because parseCommandLine deals with them
  // before the command's words are parsed. They are added to the help by hand here.
  if (command.usesSettings) {
    printOptionLine("--config FILE", base::trLater("the settings file"), out);
  }
  printOptionLine("--help", base::trLater("show this help"), out);
  printExitStatuses(command.exitStatuses, out);
}

void printUsage(std::ostream& out) {
  // The program's own options are written out in this text and not taken from a table. A change in
  // takeProgramOption or takeConfig has to be made here as well, and in the translations of the
  // text.
  out << base::tr(
      "Usage: kassabuch [--config FILE] [COMMAND ...]\n"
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
      "  --version        show the version\n");
  out << '\n' << base::tr("Commands:") << '\n';
  // Each command shows its synopsis, with further lines indented by 6, and below it the summary at
  // the same indent. The help of its options is left to printCommandUsage.
  for (const CommandSpec& command : commands()) {
    printWrapped("  ", synopsis(command), 6, out);
    out << "      " << translated(command.summary) << '\n';
  }
  out << '\n'
      << base::tr(
             "'kassabuch COMMAND --help' shows the options of one "
             "command.")
      << '\n';
  printExitStatuses(kExitStatuses, out);
}

}  // namespace app
