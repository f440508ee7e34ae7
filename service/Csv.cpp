#include "service/Csv.h"

#include <string_view>

namespace tsubaro::service {

std::string CsvRecord(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += '"';
        // A spreadsheet runs a field that starts like a formula; anyone can plant one through
        // a vibration or a tag, so it is kept as text.
        if (!fields[i].empty() &&
            std::string_view("=+-@\t\r").find(fields[i][0]) != std::string_view::npos)
            out += '\'';
        for (char c : fields[i]) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    out += "\r\n";
    return out;
}

}  // namespace tsubaro::service
