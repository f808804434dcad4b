// kassabuch [--config FILE] [COMMAND ...]: the cash book in the terminal,
// or one of the commands that work without the dialogues. Start-up
// problems (a wrong option, a settings file that cannot be used) are told
// on standard error with exit status 2 before anything is touched; a drive
// directory that another program holds gives exit status 6.
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/render_command.h"
#include "app/report_commands.h"
#include "app/settings.h"
#include "base/device_error.h"
#include "diskette/host_diskette.h"
#include "menu/end_of_work.h"
#include "menu/main_menu.h"
#include "menu/password.h"
#include "printer/printer.h"
#include "printer/printer_setting.h"
#include "screen/console.h"
#include "terminal/curses_backend.h"
#include "ui/run_state.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitDriveInUse = 6;

using Arguments = std::vector<std::string>;

/// A command that works on the settings' drive and printer without the
/// dialogues. `run` gets the words after the command's name and returns
/// the exit status.
struct Command {
  std::string_view name;
  std::string_view arguments;
  std::string_view summary;
  int (*run)(const app::Settings& settings, const Arguments& arguments);
  /// A command that reads only the files it is given neither needs nor
  /// creates the settings.
  bool usesSettings = true;
};

const std::vector<Command>& commands() {
  // One line a command.
  static const std::vector<Command> kCommands = {
      {"render", "SPOOLFILE OUTPUT.pdf",
       "a spool file of the printer as PDF sheets, as the paper shows them",
       [](const app::Settings&, const Arguments& arguments) {
         return app::runRenderCommand(arguments);
       },
       false},
      {"export",
       "--month N [--year YYYY] [--format csv|ledger] [--output FILE]",
       "the bookings of month N as csv or as a ledger journal",
       app::runExportCommand},
      {"vat", "--month N [--format table|csv]",
       "the VAT of month N per key: receipts, expenditures, balance",
       app::runVatCommand},
      {"print", "journal|distribution --month N [--first-page P]",
       "print month N as menu choice 4 or 5 does, as one print job",
       app::runPrintCommand},
  };
  return kCommands;
}

const Command* findCommand(std::string_view name) {
  for (const Command& command : commands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

struct CommandLine {
  std::optional<std::string> config;
  bool help = false;
  bool version = false;
  bool setPassword = false;
  /// The command's name and its words; empty for the cash book itself.
  Arguments command;
  std::string error;
};

// Options stand before the command; after its name every word but
// "--config FILE" belongs to the command.
CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc && line.error.empty(); ++i) {
    std::string_view word = argv[i];
    std::optional<std::string> config;
    if (word == "--config") {
      if (i + 1 >= argc) {
        line.error = "--config needs a file name";
        break;
      }
      config = argv[++i];
    } else if (word.starts_with("--config=")) {
      config = std::string(word.substr(std::strlen("--config=")));
    }
    if (config) {
      if (line.config) line.error = "--config is given twice";
      if (config->empty()) line.error = "--config needs a file name";
      line.config = *config;
    } else if (!line.command.empty()) {
      line.command.emplace_back(word);
    } else if (word == "--help" || word == "-h") {
      line.help = true;
    } else if (word == "--version") {
      line.version = true;
    } else if (word == "--set-password") {
      line.setPassword = true;
    } else if (word.starts_with("-")) {
      line.error = "unknown option " + std::string(word);
    } else {
      line.command.emplace_back(word);
    }
  }
  if (line.error.empty() && line.setPassword && !line.command.empty()) {
    line.error = "--set-password takes no command";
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
  if (!commands().empty()) {
    out << "\nCommands:\n";
    for (const Command& command : commands()) {
      out << "  " << command.name << ' ' << command.arguments << "\n      "
          << command.summary << '\n';
    }
  }
  out << "\nExit status: 0 done, 2 wrong use or unusable settings, 3 wrong "
         "password,\n4 the printer never took the closing line, 5 no report "
         "(no such month,\nnothing to print, printer not ready, drive "
         "failure), 6 drive A: in use\nby another program.\n";
}

int fail(std::string_view message, int status) {
  std::cerr << "kassabuch: " << message << '\n';
  return status;
}

// The terminal back end draws UTF-8; a shell without a locale still gets
// the right characters.
bool useUtf8Locale() {
  setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return true;
  return setlocale(LC_CTYPE, "C.UTF-8") != nullptr &&
         std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

int setPassword(const std::string& path, const app::SettingsPlaces& places) {
  if (isatty(STDIN_FILENO)) {
    std::cerr << "New password (five characters): " << std::flush;
  }
  std::optional<std::string> line = menu::readSecretLine(STDIN_FILENO);
  if (!line) return fail("no password on standard input", kExitUsage);
  menu::NewPassword password = menu::checkNewPassword(*line);
  if (password.refusal != menu::PasswordRefusal::kAccepted) {
    return fail(menu::refusalText(password.refusal), kExitUsage);
  }
  std::string hash = menu::hashPassword(password.cp437);
  if (hash.empty()) return fail("cannot hash the password", kExitFailure);
  std::string error = app::storePasswordHash(path, places, hash, std::cerr);
  if (!error.empty()) return fail(error, kExitUsage);
  std::cerr << "kassabuch: the new password is stored in " << path << '\n';
  return 0;
}

int runCashBook(const app::Settings& settings) {
  printer::PrinterChoice printer = printer::choosePrinter(settings.printer);
  if (!printer.sink) return fail(printer.error, kExitUsage);
  if (!useUtf8Locale()) {
    return fail("needs a UTF-8 locale (try LC_ALL=C.UTF-8)", kExitUsage);
  }
  auto lock = diskette::DriveLock::acquire(settings.driveA);
  if (!lock) {
    return fail(
        "drive A: (" + settings.driveA + ") is in use by another program",
        kExitDriveInUse);
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return fail("the cash book needs a terminal on standard input and output",
                kExitUsage);
  }
  diskette::HostDiskette diskette(settings.driveA);
  printer::Printer printerChannel(*printer.sink);
  int status = kExitFailure;
  std::string failure;
  {
    // Leaving this block restores the terminal, whatever ends the run.
    terminal::CursesBackend backend({settings.pauseCountUs});
    screen::Console console(backend);
    ui::RunState state(console, printerChannel, diskette);
    try {
      auto isRight = [&settings](std::string_view answer) {
        return menu::verifyPassword(settings.passwordHash, answer);
      };
      std::optional<int> ended;
      if (!menu::runStartUp(state, isRight)) ended = menu::endTheWork(state);
      status = ended ? *ended : menu::runMainMenu(state);
    } catch (const terminal::TerminalSignal& stop) {
      status = 128 + stop.signal();
    } catch (const base::DeviceError& error) {
      failure =
          "device error " + std::to_string(error.code()) + ": " + error.what();
    } catch (const std::exception& error) {
      failure = error.what();
    }
    if (status != menu::kExitNormal) {
      // A broken-off save keeps the old file, as after any failure.
      diskette.abandonAllFiles();
      try {
        printerChannel.endJob("stopped");
      } catch (const base::DeviceError&) {
        // The printer line is lost either way; the exit status tells.
      }
    }
  }
  if (!failure.empty()) return fail(failure, kExitFailure);
  return status;
}

int run(int argc, char** argv) {
  CommandLine line = parseCommandLine(argc, argv);
  if (!line.error.empty()) {
    std::cerr << "kassabuch: " << line.error
              << "\nTry 'kassabuch --help' for more information.\n";
    return kExitUsage;
  }
  if (line.help) {
    printUsage(std::cout);
    return 0;
  }
  if (line.version) {
    std::cout << "kassabuch " << KASSABUCH_VERSION << '\n';
    return 0;
  }
  const Command* command = nullptr;
  if (!line.command.empty()) {
    command = findCommand(line.command.front());
    if (command == nullptr) {
      return fail("unknown command " + line.command.front(), kExitUsage);
    }
  }
  if (command != nullptr && !command->usesSettings) {
    return command->run(app::Settings{}, Arguments(line.command.begin() + 1,
                                                   line.command.end()));
  }
  auto places = app::deliveredPlaces(app::processEnvironment());
  if (!places) {
    return fail("cannot find the home directory; set HOME", kExitUsage);
  }
  std::string path = line.config.value_or(places->settingsFile);
  if (line.setPassword) return setPassword(path, *places);

  app::LoadedSettings loaded = app::loadSettings(path, *places, std::cerr);
  if (!loaded.error.empty()) return fail(loaded.error, kExitUsage);
  if (command != nullptr) {
    return command->run(loaded.settings, Arguments(line.command.begin() + 1,
                                                   line.command.end()));
  }
  return runCashBook(loaded.settings);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    return fail(error.what(), kExitFailure);
  } catch (...) {
    return fail("stopped by an unknown failure", kExitFailure);
  }
}
