// kassabuch [--config FILE] [COMMAND ...]: the cash book in the terminal,
// or one of the commands that work without the dialogues. Start-up
// problems (a wrong option, a settings file that cannot be used) are told
// on standard error with exit status 2 before anything is touched, and so
// is a terminal that cannot show the screen (TERM dumb, unknown or unset);
// a drive directory that another program holds gives exit status 6.
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/password_hash.h"
#include "app/secret_line.h"
#include "app/settings.h"
#include "base/device_error.h"
#include "diskette/host_diskette.h"
#include "menu/end_of_work.h"
#include "menu/main_menu.h"
#include "menu/start_up.h"
#include "printer/printer.h"
#include "printer/printer_setting.h"
#include "screen/console.h"
#include "terminal/curses_backend.h"
#include "terminal/terminal_check.h"
#include "ui/run_state.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitDriveInUse = 6;

int fail(std::string_view message, int status) {
  // Messages quote settings, paths and commands; none may steer the
  // terminal.
  std::cerr << "kassabuch: " << app::printableText(message) << '\n';
  return status;
}

// The first start's notice would vanish under the screen at once.
void waitForEnter() {
  std::cerr << "Press Enter to start the cash book. " << std::flush;
  char c = 0;
  while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
  }
}

int setPassword(const std::string& path, const app::SettingsPlaces& places) {
  if (isatty(STDIN_FILENO)) {
    std::cerr << "New password (five characters): " << std::flush;
  }
  std::optional<std::string> line = app::readSecretLine(STDIN_FILENO);
  if (!line) return fail("no password on standard input", kExitUsage);
  app::NewPassword password = app::checkNewPassword(*line);
  if (password.refusal != app::PasswordRefusal::kAccepted) {
    return fail(app::refusalText(password.refusal), kExitUsage);
  }
  std::string hash = app::hashPassword(password.cp437);
  if (hash.empty()) return fail("cannot hash the password", kExitFailure);
  std::string error = app::storePasswordHash(path, places, hash, std::cerr);
  if (!error.empty()) return fail(error, kExitUsage);
  std::cerr << "kassabuch: the new password is stored in " << path << '\n';
  return 0;
}

int runCashBook(const app::Settings& settings, bool firstStart,
                const std::string& deletedMonths) {
  terminal::useTerminalLocale();
  std::string problem = terminal::terminalProblem();
  if (!problem.empty()) return fail(problem, kExitUsage);
  // A print command that never ends cannot keep the program from
  // stopping when it is asked to.
  printer::PrinterChoice printer = printer::choosePrinter(
      settings.printer, [] { terminal::throwIfStopRequested(); });
  if (!printer.sink) return fail(printer.error, kExitUsage);
  diskette::HostDiskette diskette(settings.driveA);
  diskette.keepDeletedFilesIn(deletedMonths);
  diskette.keepNotesIn(deletedMonths.substr(0, deletedMonths.rfind('/')) +
                       "/notes");
  if (!diskette.holdDrive()) {
    return fail(
        "drive A: (" + settings.driveA + ") is in use by another program",
        kExitDriveInUse);
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return fail("the cash book needs a terminal on standard input and output",
                kExitUsage);
  }
  if (firstStart) waitForEnter();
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
        return app::verifyPassword(settings.passwordHash, answer);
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
  app::CommandLine line =
      app::parseCommandLine(app::CommandArguments(argv + 1, argv + argc));
  if (!line.error.empty()) {
    std::cerr << "kassabuch: " << line.error
              << "\nTry 'kassabuch --help' for more information.\n";
    return kExitUsage;
  }
  if (line.help) {
    if (line.command != nullptr) {
      app::printCommandUsage(*line.command, std::cout);
    } else {
      app::printUsage(std::cout);
    }
    return 0;
  }
  if (line.version) {
    std::cout << "kassabuch " << KASSABUCH_VERSION << '\n';
    return 0;
  }
  const app::CommandSpec* command = line.command;
  if (command != nullptr && !command->usesSettings) {
    return command->run(app::Settings{}, line.arguments);
  }
  auto places = app::deliveredPlaces(app::processEnvironment());
  if (!places) {
    return fail("cannot find the home directory; set HOME", kExitUsage);
  }
  std::string path = line.config.value_or(places->settingsFile);
  if (line.setPassword) return setPassword(path, *places);

  app::LoadedSettings loaded = app::loadSettings(path, *places, std::cerr);
  if (!loaded.error.empty()) return fail(loaded.error, kExitUsage);
  if (command != nullptr) return command->run(loaded.settings, line.arguments);
  return runCashBook(loaded.settings, loaded.created, places->deletedMonths);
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
