#pragma once

#include <string>
#include <vector>

namespace tsubaro::service {

// One CSV record per RFC 4180: every field quoted, quotes doubled, CRLF at the end. A field
// starting with =, +, -, @, a tab or a carriage return gets a leading apostrophe, so that a
// spreadsheet shows it instead of running it as a formula.
std::string CsvRecord(const std::vector<std::string>& fields);

}  // namespace tsubaro::service
