#pragma once
#include <stdexcept>
#include <string>

namespace engine {

// A data file that cannot be used: what() is one line, "<path>: <what is wrong>".
class DataFileError : public std::runtime_error {
public:
    DataFileError(const std::string& path, const std::string& what)
        : std::runtime_error(path + ": " + what), m_path(path) {}
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// The whole text of a file; throws DataFileError when it cannot be read.
std::string ReadDataFile(const std::string& path);

// What went wrong in a parser's own words, on one line, without the JSON library's tag.
std::string DescribeDataError(const std::exception& e);

// Runs parse(text of path), turning any failure into a DataFileError naming the path.
template <class Parse>
auto ParseDataFile(const std::string& path, Parse&& parse) {
    const std::string text = ReadDataFile(path);
    try {
        return parse(text);
    } catch (const DataFileError&) {
        throw;
    } catch (const std::exception& e) {
        throw DataFileError(path, DescribeDataError(e));
    }
}

}  // namespace engine
