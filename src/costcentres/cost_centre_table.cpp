// TODO(issue 4): the real cost-centre files.
#include "costcentres/cost_centre_table.h"

#include "console/cp437.h"

namespace costcentres {
using namespace console::literals;

// Needs the _cp literal for its umlaut; the other two names are plain ASCII, which code page 437
// spells the same.
std::string_view countFileName() { return "A:AUFZÄHL"_cp; }
std::string_view headingFileName() { return "A:AUFTEIL"; }
std::string_view shortNameFileName() { return "A:KURZ"; }

// These loads and saves leave the table and the diskette untouched, so a caller goes on with what
// the table already holds.
void CostCentreTable::loadCount(console::DataDiskette&) {}
void CostCentreTable::loadHeadingsByCount(console::DataDiskette&) {}
void CostCentreTable::loadHeadingsToEnd(console::DataDiskette&) {}
void CostCentreTable::loadShortNamesByCount(console::DataDiskette&) {}
void CostCentreTable::loadShortNamesToEnd(console::DataDiskette&) {}
void CostCentreTable::saveCount(console::DataDiskette&) const {}
void CostCentreTable::saveHeadings(console::DataDiskette&) const {}
void CostCentreTable::saveShortNames(console::DataDiskette&) const {}

}  // namespace costcentres
