// The data carrier export of a tax audit, without the dialogues:
//   audit-export DIR [--year YYYY]
// writes into the folder DIR, which must be new or empty and must not lie
// on drive A:, one data file per table of reports/audit_tables.h and last
// index.xml, which describes them (reports/audit_index.h); the folder as a
// whole goes to the auditor. The tables: the year's bookings (those of a
// month the change log says was deleted in the year read from the folder
// it was kept in), the deleted months, the cost centres, the VAT keys'
// rates and the change log. --year (default: books_year) is the year the
// month files hold and the year whose deletions are listed.
//
// Like the other report commands it asks the access password first and
// only reads drive A: and the kept folders, through the report view;
// everything is read before DIR is made, so a refusal or a failure of the
// drive leaves no folder. Each file is written as a whole and is on the
// disk when the command ends (app/whole_file.h), 0644 with the usual
// umask. Exit statuses: 2 for a DIR that is not new or empty (nothing
// written), 1 when a file cannot be written, 5 when the drive holds
// neither a month file nor a change log, and those of report_access.h.
#pragma once

#include "app/report_access.h"

namespace app {

/// Tells what went wrong on the context's error stream and returns the
/// command's exit status.
[[nodiscard]] int exportForAudit(ReportContext& context,
                                 const CommandArguments& arguments);

/// The command as main() runs it: `arguments` are the words after its
/// name.
[[nodiscard]] int runAuditExportCommand(const Settings& settings,
                                        const CommandArguments& arguments);

}  // namespace app
