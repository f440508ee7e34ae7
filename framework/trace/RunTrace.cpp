/*
 * Writes the trace through one static stream. A Line gathers its text in memory, the field methods
 * append to it, and the destructor writes it whole. The first write error stays in s_error until
 * Close reports it, so code that emits lines has nothing to check.
 */
#include "framework/trace/RunTrace.h"

#include <cerrno>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/core/NumberText.h"

namespace Velmora_Utils {

bool RunTrace::Open(const std::string& path) {
    // Ends a trace that is still open, so its stream is not leaked.
    Close();
    s_file = std::fopen(path.c_str(), "w");
    s_error.clear();
    return s_file != nullptr;
}

bool RunTrace::Close(std::string* error) {
    // Lines sit in the stream's buffer, so a full disk may show only at this flush.
    if (s_file && (std::fflush(s_file) != 0 || std::ferror(s_file)) && s_error.empty())
        s_error = std::strerror(errno);
    // fclose stands before the s_error test so that the stream is closed even when an error is
    // already noted.
    if (s_file && std::fclose(s_file) != 0 && s_error.empty()) s_error = std::strerror(errno);
    s_file = nullptr;
    if (error) *error = s_error;
    const bool ok = s_error.empty();
    s_error.clear();
    return ok;
}

std::int64_t RunTrace::CurrentFrame() {
    return engine::Engine::HasCurrent() ? engine::Engine::Current().frameCount() : 0;
}

RunTrace::Line::Line(std::string_view ev) {
    if (!enabled()) return;
    m_text = "{\"frame\":" + std::to_string(CurrentFrame()) + ",\"ev\":";
    m_text += '"';
    m_text += ev;
    m_text += '"';
}

RunTrace::Line::~Line() {
    // An empty text means the trace was off when the line was begun, so there is no opening brace
    // to close.
    if (!enabled() || m_text.empty()) return;
    m_text += "}\n";
    if (std::fwrite(m_text.data(), 1, m_text.size(), s_file) != m_text.size() && s_error.empty())
        s_error = std::strerror(errno);
}

// The leading comma always fits, because the constructor has already put two fields in the object.
// Keys are written without escaping, unlike the values of Str.
void RunTrace::Line::Key(std::string_view key) {
    m_text += ",\"";
    m_text += key;
    m_text += "\":";
}

RunTrace::Line& RunTrace::Line::Int(std::string_view key, std::int64_t v) {
    if (!enabled()) return *this;
    Key(key);
    m_text += std::to_string(v);
    return *this;
}

RunTrace::Line& RunTrace::Line::Float(std::string_view key, float v) {
    if (!enabled()) return *this;
    Key(key);
    std::string t = engine::FloatText(v);
    // JSON has no NaN or infinities.
    m_text += (t == "NaN" || t.find("Infinity") != std::string::npos) ? "null" : t;
    return *this;
}

RunTrace::Line& RunTrace::Line::Bool(std::string_view key, bool v) {
    if (!enabled()) return *this;
    Key(key);
    m_text += v ? "true" : "false";
    return *this;
}

RunTrace::Line& RunTrace::Line::Str(std::string_view key, std::string_view v) {
    if (!enabled()) return *this;
    Key(key);
    m_text += '"';
    for (char c : v) {
        if (c == '"' || c == '\\') {
            m_text += '\\';
            m_text += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            m_text += buf;
        } else {
            m_text += c;
        }
    }
    m_text += '"';
    return *this;
}

}  // namespace Velmora_Utils
