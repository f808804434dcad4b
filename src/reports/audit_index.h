// The index.xml of the data carrier export: the description of its data
// files after the description standard for handing data to a German tax
// audit (the DTD "gdpdu-01-08-2002.dtd" it names). Audit programs read
// the export's folder through this file alone: one Media with one Table a
// data file, each table's file name, character set (ANSI, that is
// Windows-1252), decimal comma, delimiters, text encapsulator and columns,
// the primary key's first, with their types (Numeric with its Accuracy,
// AlphaNumeric, Date with its Format). The file is UTF-8.
// Pure: no I/O, nothing thrown.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "reports/audit_tables.h"

namespace reports {

/// Who hands the data over (the audit_supplier_ settings), UTF-8 texts.
struct DataSupplier {
  std::string name;
  std::string location;
  std::string comment;

  /// Index.xml names a supplier only with all three.
  bool complete() const {
    return !name.empty() && !location.empty() && !comment.empty();
  }
  bool operator==(const DataSupplier&) const = default;
};

/// The whole index.xml for `tables`, the media named `mediaName`; the
/// DataSupplier element only when `supplier` is complete.
std::string auditIndexXml(const std::vector<AuditTable>& tables,
                          const std::string& mediaName,
                          const DataSupplier& supplier);

/// `text` as XML character data: & < > and " escaped.
std::string xmlText(std::string_view text);

}  // namespace reports
