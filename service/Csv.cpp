/*
 * Builds one CSV record as a string; commas and line breaks inside fields stay as they are, and an
 * empty list gives a bare CRLF.
 */
#include "service/Csv.h"

namespace tsubaro::service {

std::string CsvRecord(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += '"';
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
