#include "multipart.h"

#include <algorithm>
#include <cctype>

namespace br {

namespace {

// ASCII only, and inline: std::tolower is a call through the locale for every byte compared.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Splits "a; b=c; d=\"e;f\"" at semicolons outside quotes.
std::vector<std::string_view> splitParams(std::string_view s) {
    std::vector<std::string_view> out;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quoted && c == '\\') { ++i; continue; }
        if (c == '"') quoted = !quoted;
        else if (c == ';' && !quoted) { out.push_back(trim(s.substr(start, i - start))); start = i + 1; }
    }
    out.push_back(trim(s.substr(start)));
    return out;
}

// Value of a parameter, unquoted. Returns false when malformed.
bool paramValue(std::string_view raw, std::string& out) {
    out.clear();
    if (!raw.empty() && raw.front() == '"') {
        if (raw.size() < 2 || raw.back() != '"') return false;
        raw = raw.substr(1, raw.size() - 2);
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
            out.push_back(raw[i]);
        }
        return true;
    }
    out.assign(raw);
    return true;
}

bool validBoundary(std::string_view b) {
    // RFC 2046: 1-70 characters of bchars, not ending in a space.
    if (b.empty() || b.size() > 70 || b.back() == ' ') return false;
    static const std::string_view extra = "'()+_,-./:=? ";
    return std::all_of(b.begin(), b.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || extra.find(c) != std::string_view::npos;
    });
}

bool validName(std::string_view n, size_t maxLen) {
    if (n.empty() || n.size() > maxLen) return false;
    return std::all_of(n.begin(), n.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
    });
}

// Reads one line starting at `pos` (ending in CR LF or LF); returns false when there is none.
bool readLine(std::string_view body, size_t& pos, std::string_view& line) {
    size_t nl = body.find('\n', pos);
    if (nl == std::string_view::npos) return false;
    size_t end = nl;
    if (end > pos && body[end - 1] == '\r') --end;
    line = body.substr(pos, end - pos);
    pos = nl + 1;
    return true;
}

// Position of the next delimiter line "--boundary" at or after `from` that starts a line
// (at the start of the body or right after an LF). npos when there is none.
size_t findDelimiter(std::string_view body, std::string_view delim, size_t from) {
    while (true) {
        size_t p = body.find(delim, from);
        if (p == std::string_view::npos) return p;
        if (p == 0 || body[p - 1] == '\n') return p;
        from = p + 1;
    }
}

} // namespace

const char* describe(MultipartError e) {
    switch (e) {
    case MultipartError::None: return "ok";
    case MultipartError::NotMultipart: return "expected multipart/form-data";
    case MultipartError::NoBoundary: return "missing or invalid multipart boundary";
    case MultipartError::Malformed: return "malformed multipart body";
    case MultipartError::TooManyFields: return "too many fields";
    case MultipartError::NameInvalid: return "invalid field name";
    case MultipartError::ValueTooLong: return "field value too long";
    case MultipartError::DuplicateField: return "duplicate field";
    }
    return "error";
}

const std::string* Form::get(std::string_view name) const {
    for (const auto& [n, v] : fields_)
        if (n == name) return &v;
    return nullptr;
}

MultipartError parseMultipartContentType(std::string_view contentType, std::string& boundary) {
    auto params = splitParams(contentType);
    if (params.empty() || !iequals(params[0], "multipart/form-data")) return MultipartError::NotMultipart;
    for (size_t i = 1; i < params.size(); ++i) {
        auto eq = params[i].find('=');
        if (eq == std::string_view::npos) continue;
        if (!iequals(trim(params[i].substr(0, eq)), "boundary")) continue;
        if (!paramValue(trim(params[i].substr(eq + 1)), boundary)) return MultipartError::NoBoundary;
        return validBoundary(boundary) ? MultipartError::None : MultipartError::NoBoundary;
    }
    return MultipartError::NoBoundary;
}

MultipartError parseMultipartBody(std::string_view body, std::string_view boundary, Form& out,
                                  const MultipartLimits& limits) {
    const std::string delim = "--" + std::string(boundary);
    // The preamble (the client sends two line ends) is skipped: the first delimiter must start a line.
    size_t pos = findDelimiter(body, delim, 0);
    if (pos == std::string_view::npos) return MultipartError::Malformed;

    while (true) {
        pos += delim.size();
        if (body.substr(pos, 2) == "--") return MultipartError::None;  // closing delimiter; the epilogue is ignored
        // Transport padding, then the line end after the delimiter.
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
        if (body.substr(pos, 2) == "\r\n") pos += 2;
        else if (body.substr(pos, 1) == "\n") pos += 1;
        else return MultipartError::Malformed;

        // Part headers up to the empty line.
        std::string name;
        bool haveName = false;
        size_t headerStart = pos;
        while (true) {
            std::string_view line;
            if (!readLine(body, pos, line)) return MultipartError::Malformed;
            if (pos - headerStart > limits.maxHeaderBytes) return MultipartError::Malformed;
            if (line.empty()) break;
            auto colon = line.find(':');
            if (colon == std::string_view::npos) return MultipartError::Malformed;
            if (!iequals(trim(line.substr(0, colon)), "Content-Disposition")) continue;
            auto params = splitParams(line.substr(colon + 1));
            if (params.empty() || !iequals(params[0], "form-data")) return MultipartError::Malformed;
            for (size_t i = 1; i < params.size(); ++i) {
                auto eq = params[i].find('=');
                if (eq == std::string_view::npos) continue;
                if (!iequals(trim(params[i].substr(0, eq)), "name")) continue;
                if (!paramValue(trim(params[i].substr(eq + 1)), name)) return MultipartError::Malformed;
                haveName = true;
            }
        }
        if (!haveName || !validName(name, limits.maxNameLength)) return MultipartError::NameInvalid;

        // The value runs to the line end before the next delimiter.
        size_t valueStart = pos;
        size_t valueEnd;
        size_t next;
        if (body.substr(pos, delim.size()) == delim) {
            // Empty value whose line end was shared with the header block's end.
            valueEnd = pos;
            next = pos;
        } else {
            std::string needle = "\n" + delim;
            size_t hit = body.find(needle, pos);
            if (hit != std::string_view::npos) {
                next = hit + 1;
                valueEnd = (hit > valueStart && body[hit - 1] == '\r') ? hit - 1 : hit;
            } else {
                // Tolerated: a closing delimiter glued to the last value without its line end.
                std::string closing = delim + "--";
                size_t c = body.find(closing, pos);
                if (c == std::string_view::npos) return MultipartError::Malformed;
                next = c;
                valueEnd = c;
            }
        }
        if (valueEnd - valueStart > limits.maxValueLength) return MultipartError::ValueTooLong;
        if (out.has(name)) return MultipartError::DuplicateField;
        if (out.size() >= limits.maxFields) return MultipartError::TooManyFields;
        out.add(std::move(name), std::string(body.substr(valueStart, valueEnd - valueStart)));
        pos = next;
    }
}

} // namespace br
