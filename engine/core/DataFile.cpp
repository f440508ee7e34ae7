/*
 * Reads whole files into strings and turns parser messages into one line.
 */
#include "engine/core/DataFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine {

std::string ReadDataFile(const std::string& path) {
    // Binary mode keeps the bytes as they are, without newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataFileError(path, std::string("cannot be opened: ") + std::strerror(errno));
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) throw DataFileError(path, "cannot be read");
    return text.str();
}

std::string DescribeDataError(const std::exception& e) {
    std::string what = e.what();
    // "[json.exception.parse_error.101] parse error at ..." reads better without the tag.
    if (what.rfind("[json.exception.", 0) == 0)
        if (auto end = what.find("] "); end != std::string::npos) what.erase(0, end + 2);
    // A parser's message may span lines, while DataFileError promises one line in what().
    for (char& c : what)
        if (c == '\n' || c == '\r') c = ' ';
    return what;
}

}  // namespace engine
