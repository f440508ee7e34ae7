#pragma once

#include <string>
#include <vector>

namespace tsubaro::service {

// One CSV record per RFC 4180: every field quoted, quotes doubled, CRLF at the end.
std::string CsvRecord(const std::vector<std::string>& fields);

}  // namespace tsubaro::service
