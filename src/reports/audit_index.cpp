/*
 * Builds the index document as one string, from top to bottom. Small helpers append an indented
 * element, an opening tag or a closing tag; the column and table writers nest them, and the public
 * function puts the declaration, the supplier and the media around the tables. Depth is passed by
 * hand at two blanks a level, so a tag has to be closed with the name and depth it was opened
 * with. Element texts are escaped on the way, tag names are not.
 */
#include "reports/audit_index.h"

namespace reports {
namespace {

void element(std::string& out, int depth, std::string_view name,
             std::string_view text) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += "<" + std::string(name) + ">" + xmlText(text) + "</" +
         std::string(name) + ">\n";
}

void openTag(std::string& out, int depth, std::string_view name) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += "<" + std::string(name) + ">\n";
}

void closeTag(std::string& out, int depth, std::string_view name) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += "</" + std::string(name) + ">\n";
}

void column(std::string& out, const AuditColumn& c) {
  constexpr int kDepth = 4;
  // Kept in a variable because the closing tag at the end must carry the same name.
  std::string_view tag = c.primaryKey ? "VariablePrimaryKey" : "VariableColumn";
  openTag(out, kDepth, tag);
  element(out, kDepth + 1, "Name", c.name);
  element(out, kDepth + 1, "Description", c.description);
  std::string indent(static_cast<std::size_t>(kDepth + 1) * 2, ' ');
  switch (c.type) {
    case AuditType::kNumeric:
      // Whole numbers get the empty element. With an accuracy of 2, as for amounts in euros, the
      // element is opened and holds the number of decimals.
      if (c.accuracy == 0) {
        out += indent + "<Numeric/>\n";
      } else {
        openTag(out, kDepth + 1, "Numeric");
        element(out, kDepth + 2, "Accuracy", std::to_string(c.accuracy));
        closeTag(out, kDepth + 1, "Numeric");
      }
      break;
    case AuditType::kAlphaNumeric:
      out += indent + "<AlphaNumeric/>\n";
      break;
    case AuditType::kDate:
      openTag(out, kDepth + 1, "Date");
      element(out, kDepth + 2, "Format", kAuditDateFormat);
      closeTag(out, kDepth + 1, "Date");
      break;
  }
  closeTag(out, kDepth, tag);
}

void table(std::string& out, const AuditTable& t) {
  openTag(out, 2, "Table");
  element(out, 3, "URL", t.file);
  element(out, 3, "Name", t.name);
  element(out, 3, "Description", t.description);
  // An empty validFrom marks a table without a period; validTo is looked at only when validFrom is
  // set.
  if (!t.validFrom.empty()) {
    openTag(out, 3, "Validity");
    openTag(out, 4, "Range");
    element(out, 5, "From", t.validFrom);
    element(out, 5, "To", t.validTo);
    closeTag(out, 4, "Range");
    element(out, 4, "Format", kAuditDateFormat);
    closeTag(out, 3, "Validity");
  }
  out += "      <ANSI/>\n";
  // The symbols from here on describe what RecordWriter and auditAmount in audit_tables.cpp write.
  // A change on one side needs the same change on the other, or the data files are read wrongly.
  element(out, 3, "DecimalSymbol", ",");
  element(out, 3, "DigitGroupingSymbol", ".");
  openTag(out, 3, "VariableLength");
  element(out, 4, "ColumnDelimiter", ";");
  // As character references: a line end written out in the XML would
  // read back as a lone LF.
  out += "        <RecordDelimiter>&#13;&#10;</RecordDelimiter>\n";
  element(out, 4, "TextEncapsulator", "\"");
  // Columns are written in the order given, so the table itself has to list its primary key first.
  for (const AuditColumn& c : t.columns) column(out, c);
  closeTag(out, 3, "VariableLength");
  closeTag(out, 2, "Table");
}

}  // namespace

// Works in one pass over the input, so the ampersand of an inserted entity is not escaped again.
// Bytes outside ASCII pass unchanged, which keeps UTF-8 text whole.
std::string xmlText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string auditIndexXml(const std::vector<AuditTable>& tables,
                          const std::string& mediaName,
                          const DataSupplier& supplier) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE DataSet SYSTEM \"gdpdu-01-08-2002.dtd\">\n";
  openTag(out, 0, "DataSet");
  element(out, 1, "Version", "1.0");
  if (supplier.complete()) {
    openTag(out, 1, "DataSupplier");
    element(out, 2, "Name", supplier.name);
    element(out, 2, "Location", supplier.location);
    element(out, 2, "Comment", supplier.comment);
    closeTag(out, 1, "DataSupplier");
  }
  openTag(out, 1, "Media");
  element(out, 2, "Name", mediaName);
  for (const AuditTable& t : tables) table(out, t);
  closeTag(out, 1, "Media");
  closeTag(out, 0, "DataSet");
  return out;
}

}  // namespace reports
