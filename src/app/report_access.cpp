/*
 * The groundwork the report commands share: checking options and the password, reading journals
 * and cost centres from drive A:, wording device failures and delivering the finished text.
 * runReport builds a ReportContext on its stack and lends it to one command, which calls the other
 * functions with it. Wrong input and a missing journal come back as a Status, an Outcome or an
 * empty optional, while device errors not handled here travel on as exceptions. takeAccess is a
 * step of its own; the reading functions do not ask for the password.
 */
#include "app/report_access.h"

#include <unistd.h>

#include <iostream>
#include <memory>
#include <utility>

#include "app/command_output.h"
#include "app/locale_text.h"
#include "app/password_hash.h"
#include "app/report_diskette.h"
#include "app/secret_line.h"
#include "app/stop_signals.h"
#include "base/blanks.h"
#include "base/cp437.h"
#include "base/local_time.h"
#include "base/number_text.h"
#include "base/translation.h"
#include "diskette/host_diskette.h"
#include "printer/printer_setting.h"

namespace app {

int booksYear(const ReportContext& context) {
  return booksYearOf(context.settings, context.currentYear);
}

const books::KeyRates& monthRates(const ReportContext& context, int year,
                                  int month) {
  return context.settings.vatRates.ratesFor(year, month);
}

// The month has no default, unlike the year in yearOf: a missing option and a value out of range
// are both wrong use, each with its own message.
Outcome<int> monthOf(const CommandOptions& options, std::string_view command) {
  auto it = options.values.find(kMonthOption);
  if (it == options.values.end()) {
    return Status::wrongUse(
        base::fill(base::tr("{1}: --month N is needed"), {command}));
  }
  std::optional<long> month = base::wholeNumber(it->second, 1, 12);
  if (!month) {
    return Status::wrongUse(
        base::fill(base::tr("{1}: --month takes 1 to 12"), {command}));
  }
  return static_cast<int>(*month);
}

Outcome<int> yearOf(const ReportContext& context, const CommandOptions& options,
                    std::string_view command) {
  // The default is turned into text so that it passes through the same range check as a typed
  // year. The upper limit of 9999 also keeps the later cast to int exact.
  std::optional<long> year = base::wholeNumber(
      options.valueOr(kYearOption, std::to_string(booksYear(context))), 1,
      9999);
  if (!year) {
    return Status::wrongUse(
        base::fill(base::tr("{1}: --year takes 1 to 9999"), {command}));
  }
  return static_cast<int>(*year);
}

Status noReport(std::string message) {
  return Status::failure(kExitNoReport, std::move(message));
}

Status noJournal(int month) {
  return noReport(base::fill(base::tr("no journal of {1} on drive A:"),
                             {monthText(month)}));
}

Outcome<CommandOptions> readOptions(std::string_view name,
                                    const CommandArguments& arguments) {
  // `name` has to be a command that findCommand knows, since the result is dereferenced without a
  // test.
  const CommandSpec& command = *findCommand(name);
  Outcome<CommandOptions> options = parseCommandOptions(command, arguments);
  // A command whose spec lists no words takes none, and the first stray one is named in the
  // message. options.ok() has to be asked first, as a failed parse holds no options to look into.
  if (options.ok() && command.words.empty() && !options->words.empty()) {
    return Status::wrongUse(base::fill(base::tr("{1}: unexpected {2}"),
                                       {name, options->words.front()}));
  }
  return options;
}

// --- access ---------------------------------------------------------------

Status takeAccess(ReportContext& context) {
  std::optional<std::string> answer = context.readPassword();
  // Read as the password screen reads it: blanks at either end dropped,
  // the rest hashed as code page 437.
  const std::string trimmed = answer ? base::trimBlanks(*answer) : "";
  // An empty input is a script that forgot the password, not a guess.
  if (trimmed.empty()) {
    return Status::failure(kExitWrongUse, base::tr("no password given"));
  }
  std::optional<std::string> typed = base::utf8ToCp437(trimmed);
  // An answer without a code page 437 form is told as a wrong password like any other mismatch.
  // The test of `typed` must stay in front, because the second half dereferences it.
  if (!typed || !app::verifyPassword(context.settings.passwordHash, *typed)) {
    return Status::failure(kExitWrongPassword, base::tr("wrong password"));
  }
  return {};
}

// --- reading drive A: -----------------------------------------------------

std::string monthText(int month) {
  return base::fill(
      base::tr("{1} (month {2})"),
      {base::cp437ToUtf8(books::monthNameOf(month)), std::to_string(month)});
}

std::optional<books::MonthJournal> openMonth(diskette::DataDiskette& diskette,
                                             std::string_view monthName) {
  try {
    return books::MonthJournal::openExisting(diskette, monthName);
  } catch (const base::DeviceError& error) {
    // Only a missing file means "no journal"; a drive that is not ready or a damaged file must not
    // look like an empty month, so those errors go on to the caller.
    if (error.code() == base::kFileNotFound) return std::nullopt;
    throw;
  }
}

std::optional<std::vector<books::JournalRecord>> readBookings(
    diskette::DataDiskette& diskette, std::string_view monthName) {
  std::optional<books::MonthJournal> journal = openMonth(diskette, monthName);
  if (!journal) return std::nullopt;
  std::vector<books::JournalRecord> bookings;
  long last = journal->lastBooking();
  // For a journal without bookings last - 1 could be negative and turn into a huge size. The loop
  // below then does not run, and the caller gets an empty list, which differs from the nullopt of
  // a missing journal.
  if (last >= books::kFirstBookingRecord) {
    bookings.reserve(static_cast<std::size_t>(last - 1));
  }
  for (long r = books::kFirstBookingRecord; r <= last; ++r) {
    bookings.push_back(journal->readBooking(r));
  }
  journal->close();
  return bookings;
}

Outcome<long> lastBookingOf(ReportContext& context,
                            books::MonthJournal& journal, int month) {
  try {
    return journal.lastBooking();
  } catch (const base::DeviceError& error) {
    // Damage becomes a message that names the month and the check command to run; other device
    // errors are thrown on. The diskette's files are closed before the failure is returned, so the
    // caller should not go on reading after it.
    if (error.code() != base::kDamagedMonthFile) throw;
    context.diskette.closeAllFiles();
    return noReport(
        base::fill(base::tr("the journal of {1} on drive A: is damaged ({2}); "
                            "'kassabuch check --month {3}' tells more"),
                   {monthText(month), error.what(), std::to_string(month)}));
  }
}

books::CostCentreTable centresOnDrive(diskette::DataDiskette& diskette) {
  books::CostCentreTable centres;
  // Runs one loading step in its own try block, so a missing file ends that step alone and the
  // next still runs. The files are closed on every device error, also before one is thrown on, so
  // that a broken-off step leaves none open.
  auto load = [&diskette](auto step) {
    try {
      step();
    } catch (const base::DeviceError& error) {
      diskette.closeAllFiles();
      if (error.code() != base::kFileNotFound) throw;
    }
  };
  // The three steps fill the same table, the count first; when a file is missing, the table keeps
  // what it holds at that point.
  load([&] { centres.loadCount(diskette); });
  load([&] { centres.loadHeadingsByCount(diskette); });
  load([&] { centres.loadShortNamesByCount(diskette); });
  return centres;
}

// Words a device error for the user. File names are converted from code page 437 to UTF-8 before
// they go into a message, and the printer and drive messages quote the setting, so the user sees
// which value to look at.
std::string failureText(const Settings& settings,
                        const base::DeviceError& error) {
  switch (error.code()) {
    case base::kPrinterNotReady:
      return base::fill(base::tr("the printer ({1}) is not ready"),
                        {settings.printer});
    case base::kDriveNotReady:
      return base::fill(base::tr("drive A: ({1}) is not ready"),
                        {settings.driveA});
    // Only the file name is known here, so the hint leaves out the --month that lastBookingOf can
    // give.
    case base::kDamagedMonthFile:
      return base::fill(base::tr("the journal of {1} on drive A: is damaged "
                                 "({2}); 'kassabuch check' tells more"),
                        {base::cp437ToUtf8(error.fileName()), error.what()});
    case base::kDamagedCountFile:
      return base::tr("the cost-centre count on drive A: is damaged");
    case base::kDamagedFile:
      return base::fill(base::tr("the file {1} on drive A: is not a plain "
                                 "file (a link, a directory or a device) and "
                                 "is left as it is"),
                        {base::cp437ToUtf8(error.fileName())});
    case base::kDriveInUse:
      // What the report view says of a file that never holds still.
      return base::fill(base::tr("the file {1} on drive A: changed each "
                                 "time it was read; another program keeps "
                                 "writing it"),
                        {base::cp437ToUtf8(error.fileName())});
    case base::kDiskFull:
      return base::tr("drive A: is full");
    // Codes without a text of their own are told as a drive failure, with number and description,
    // so a new code that has nothing to do with the drive needs its own case.
    default:
      return base::fill(base::tr("drive A: failed with error {1} ({2})"),
                        {std::to_string(error.code()), error.what()});
  }
}

// --- the way out -----------------------------------------------------------

namespace {

// A file of --output that could not be written is told as the standard
// output is, with why.
Status outputFailure(const std::string& outputFile, const Status& written) {
  if (written.ok()) return written;
  return Status::failure(kExitFailure,
                         base::fill(base::tr("cannot write {1}: {2}"),
                                    {outputFile, written.message()}));
}

}  // namespace

Status deliver(ReportContext& context, const std::string& outputFile,
               const std::string& text) {
  // An empty name stands for standard output. The status returned then does not tell whether the
  // bytes got out; that is left to the state of context.out.
  if (outputFile.empty()) {
    context.out.write(text.data(), static_cast<std::streamsize>(text.size()));
    context.out.flush();
    return {};
  }
  return outputFailure(outputFile,
                       writeWholeFile(outputFile, text, FileMode::kShared));
}

ExportStream::ExportStream(ReportContext& context,
                           const std::string& outputFile)
    : context_(context), outputFile_(outputFile) {
  // file_ is set exactly when a file name was given; handOn and finish rely on this to choose
  // between the file and standard output.
  if (!outputFile.empty()) {
    file_ = std::make_unique<ReplacingFile>(outputFile, FileMode::kShared);
  }
  // A quarter more than one piece, so that text running somewhat past kPiece does not make the
  // buffer grow.
  text_.reserve(kPiece + kPiece / 4);
}

Status ExportStream::finish() {
  // Hands on the rest still in text_ before the flush or commit; the other way round the end of
  // the export would be missing.
  handOn();
  if (outputFile_.empty()) {
    context_.out.flush();
    return {};
  }
  return outputFailure(outputFile_, file_->commit());
}

void ExportStream::handOn() {
  if (file_) {
    file_->write(text_);
  } else {
    context_.out.write(text_.data(),
                       static_cast<std::streamsize>(text_.size()));
  }
  // Emptied after each hand-over, or the next one would write the same text again.
  text_.clear();
}

// --- the process ----------------------------------------------------------

namespace {

int currentYear() { return base::systemLocalTime().year; }

std::optional<std::string> askPassword() {
  return app::readSecretText(STDIN_FILENO, LocaleText::ofProcess(),
                             base::tr("Password: "));
}

}  // namespace

int runReport(const Settings& settings, const CommandArguments& arguments,
              int (*command)(ReportContext&, const CommandArguments&),
              bool printing) {
  std::unique_ptr<printer::PrinterSink> sink;
  // The printer is chosen before the drive is set up and the command runs, so an unusable printer
  // setting ends the run before a password is asked for. With `printing` false the sink stays
  // null, and the command must not print.
  if (printing) {
    printer::PrinterChoice choice =
        printer::choosePrinter(settings.printer, throwIfStopSignalled);
    if (!choice.sink) {
      return tell(std::cerr, Status::failure(kExitWrongUse, choice.error));
    }
    sink = std::move(choice.sink);
  }
  // Not held: the screen program may be using the drive meanwhile.
  diskette::HostDiskette drive(settings.driveA);
  ReportDiskette diskette(drive);
  CommandOutput out(STDOUT_FILENO);
  // The values are matched to the fields by position, so their order has to follow the declaration
  // of ReportContext. The sink stays owned by this function and the context gets a bare pointer,
  // so a command must not keep it beyond its own return.
  ReportContext context{
      settings,
      askPassword,
      diskette,
      sink.get(),
      out,
      std::cerr,
      currentYear(),
      isatty(STDOUT_FILENO) != 0,
      base::systemLocalTime(),
  };
  return command(context, arguments);
}

}  // namespace app
