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
#include "app/command_output.h"
#include "app/locale_text.h"
#include "app/message_language.h"
#include "app/password_hash.h"
#include "app/program_command.h"
#include "app/secret_line.h"
#include "app/settings.h"
#include "app/settings_file.h"
#include "app/settings_places.h"
#include "app/status.h"
#include "base/device_error.h"
#include "base/local_time.h"
#include "base/translation.h"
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

// Messages quote settings, paths and commands; none may steer the
// terminal. Returns the exit status of `status`.
int tellSafely(const app::Status& status) {
  if (!status.message().empty()) {
    std::cerr << "kassabuch: " << app::printableText(status.message()) << '\n';
  }
  return status.exitStatus();
}

// The first start's notice would vanish under the screen at once.
void waitForEnter() {
  std::cerr << base::tr("Press Enter to start the cash book. ") << std::flush;
  char c = 0;
  while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
  }
}

// On a terminal the password is asked twice, since a typing mistake made
// without echo would lock the user out; a script's pipe gives one line.
app::Outcome<std::string> readNewPassword() {
  const bool asking = isatty(STDIN_FILENO) != 0;
  const app::LocaleText text = app::LocaleText::ofProcess();
  std::optional<std::string> line = app::readSecretText(
      STDIN_FILENO, text, base::tr("New password (five characters): "));
  if (!line || line->empty()) {
    return app::Status::failure(app::kExitWrongUse,
                                base::tr("no password given"));
  }
  app::NewPassword password = app::checkNewPassword(*line);
  if (password.refusal != app::PasswordRefusal::kAccepted) {
    return app::Status::failure(
        app::kExitWrongUse, std::string(app::refusalText(password.refusal)));
  }
  if (asking && app::readSecretText(STDIN_FILENO, text,
                                    base::tr("Once more: ")) != line) {
    return app::Status::failure(
        app::kExitWrongUse,
        base::tr("the two passwords typed differ; the password is not "
                 "changed"));
  }
  return password.cp437;
}

app::Status setPassword(const std::string& path,
                        const app::SettingsPlaces& places) {
  app::Outcome<std::string> password = readNewPassword();
  if (!password.ok()) return password.status();
  app::Outcome<std::string> hash = app::hashPassword(*password);
  if (!hash.ok()) return hash.status();
  app::Status stored = app::storePasswordHash(path, places, *hash, std::cerr);
  if (!stored.ok()) return stored;
  std::cerr << "kassabuch: "
            << base::fill(base::tr("the new password is stored in {1}"), {path})
            << '\n';
  return stored;
}

// From the password screen to the end of work. The terminal is restored
// before this returns, whatever ends the run; a run that did not end
// normally leaves the files as they were and ends the print job.
app::Status runScreens(const app::Settings& settings,
                       diskette::HostDiskette& diskette,
                       printer::Printer& printerChannel) {
  terminal::CursesBackend backend({settings.pauseCountUs});
  screen::Console console(backend);
  ui::RunState state(console, printerChannel, diskette);
  state.vatRates = settings.vatRates;
  state.booksYear = app::booksYearOf(settings, base::systemLocalTime().year);
  app::Status ended;
  try {
    auto isRight = [&settings](std::string_view answer) {
      return app::verifyPassword(settings.passwordHash, answer);
    };
    std::optional<int> status;
    if (!menu::runStartUp(state, isRight)) status = menu::endTheWork(state);
    ended = app::Status::exitWith(status ? *status : menu::runMainMenu(state));
  } catch (const terminal::TerminalSignal& stop) {
    ended = app::Status::exitWith(128 + stop.signal());
  } catch (const base::DeviceError& error) {
    ended = app::Status::failure(
        app::kExitFailure,
        base::fill(base::tr("device error {1}: {2}"),
                   {std::to_string(error.code()), error.what()}));
  } catch (const std::exception& error) {
    ended = app::Status::failure(app::kExitFailure, error.what());
  }
  if (ended.exitStatus() != menu::kExitNormal) {
    // A broken-off save keeps the old file, as after any failure.
    diskette.abandonAllFiles();
    try {
      printerChannel.endJob("stopped");
    } catch (const base::DeviceError&) {
      // The printer line is lost either way; the exit status tells.
    }
  }
  return ended;
}

// What a print command said on standard error while the screens ran
// would have torn them; it is told once the terminal is restored, so that
// "DRUCKER NICHT EINGESCHALTET" has its reason.
void tellWhatThePrinterSaid(const printer::PrinterSink& sink) {
  for (const std::string& said : sink.failuresSaid()) {
    std::cerr << "kassabuch: " << base::tr("the print command said:") << '\n';
    std::string_view lines = said;
    while (!lines.empty()) {
      std::size_t end = lines.find('\n');
      std::cerr << "  " << app::printableText(lines.substr(0, end)) << '\n';
      lines.remove_prefix(end == std::string_view::npos ? lines.size()
                                                        : end + 1);
    }
  }
}

app::Status runCashBook(const app::Settings& settings, bool firstStart,
                        const std::string& deletedMonths) {
  terminal::useTerminalLocale();
  std::string problem = terminal::terminalProblem();
  if (!problem.empty()) {
    return app::Status::failure(app::kExitWrongUse, problem);
  }
  // A print command that never ends cannot keep the program from
  // stopping when it is asked to.
  printer::PrinterChoice printer = printer::choosePrinter(
      settings.printer, [] { terminal::throwIfStopRequested(); });
  if (!printer.sink) {
    return app::Status::failure(app::kExitWrongUse, printer.error);
  }
  diskette::HostDiskette diskette(settings.driveA);
  diskette.keepDeletedFilesIn(deletedMonths);
  diskette.keepNotesIn(deletedMonths.substr(0, deletedMonths.rfind('/')) +
                       "/notes");
  if (!diskette.holdDrive()) {
    return app::Status::failure(
        app::kExitDriveHeld,
        base::fill(base::tr("drive A: ({1}) is in use by another program"),
                   {settings.driveA}));
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return app::Status::failure(
        app::kExitWrongUse,
        base::tr("the cash book needs a terminal on standard input and "
                 "output"));
  }
  if (firstStart) waitForEnter();
  printer::Printer printerChannel(*printer.sink);
  app::Status ended = runScreens(settings, diskette, printerChannel);
  tellWhatThePrinterSaid(*printer.sink);
  return ended;
}

// --help, COMMAND --help or --version, on standard output.
app::Status answerHelpOrVersion(const app::CommandLine& line) {
  app::CommandOutput out(STDOUT_FILENO);
  {
    app::TextInLocale inLocale(out);
    if (!line.help) {
      out << "kassabuch " << KASSABUCH_VERSION << '\n';
    } else if (line.command != nullptr) {
      app::printCommandUsage(*line.command, out);
    } else {
      app::printUsage(out);
    }
  }
  return app::finishOutput(out, app::kStandardOutputName);
}

// The settings, then what the command line asks for with them.
app::Status runWithSettings(const app::CommandLine& line) {
  app::Outcome<app::SettingsPlaces> places =
      app::deliveredPlaces(app::processEnvironment());
  if (!places.ok()) return places.status();
  places->program = app::programCommand(app::runningProgram(),
                                        app::processEnvironment()("PATH"));
  std::string path = line.config.value_or(places->settingsFile);
  if (line.setPassword) return setPassword(path, *places);

  app::Outcome<app::LoadedSettings> loaded =
      app::loadSettings(path, *places, std::cerr);
  if (!loaded.ok()) return loaded.status();
  if (line.command != nullptr) {
    // The command has told its own failures.
    return app::Status::exitWith(
        line.command->run(loaded->settings, line.arguments));
  }
  return runCashBook(loaded->settings, loaded->created, places->deletedMonths);
}

int run(int argc, char** argv) {
  app::Outcome<app::CommandLine> line =
      app::parseCommandLine(app::CommandArguments(argv + 1, argv + argc));
  // Told as the commands tell a wrong use, with where help is.
  if (!line.ok()) return app::tell(std::cerr, line.status());
  if (line->help || line->version) {
    return app::tell(std::cerr, answerHelpOrVersion(*line));
  }
  const app::CommandSpec* command = line->command;
  if (command != nullptr && !command->usesSettings) {
    return command->run(app::Settings{}, line->arguments);
  }
  return tellSafely(runWithSettings(*line));
}

}  // namespace

int main(int argc, char** argv) {
  // What the user types and reads is in the terminal's character set,
  // and every message is written in it and in the user's language.
  app::useMessageLanguage();
  app::TextInLocale messagesInLocale(std::cerr);
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    return tellSafely(app::Status::failure(app::kExitFailure, error.what()));
  } catch (...) {
    return tellSafely(app::Status::failure(
        app::kExitFailure, base::tr("stopped by an unknown failure")));
  }
}
