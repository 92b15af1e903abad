#pragma once
// multipart/form-data bodies, read exactly as the game's client builds them (a preamble of
// two line ends, "--" boundary, one part per field, the closing delimiter) and in the standard form
// (no preamble, LF-only line ends are tolerated too).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace br {

struct MultipartLimits {
    size_t maxFields = 32;
    size_t maxNameLength = 64;
    size_t maxValueLength = 4096;
    size_t maxHeaderBytes = 2048;  // per part
};

// The fields of one request, in the order they came.
class Form {
public:
    // The value of field `name`, or nullptr when absent.
    const std::string* get(std::string_view name) const;
    bool has(std::string_view name) const { return get(name) != nullptr; }
    size_t size() const { return fields_.size(); }
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }
    void add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

enum class MultipartError {
    None,
    NotMultipart,     // the content type is not multipart/form-data
    NoBoundary,       // no usable boundary parameter
    Malformed,        // delimiters, part headers or the closing are wrong
    TooManyFields,
    NameInvalid,      // missing, too long or with characters outside [A-Za-z0-9_.-]
    ValueTooLong,
    DuplicateField,
};

const char* describe(MultipartError e);

// Reads the boundary out of a Content-Type value ("multipart/form-data; boundary=..."; the
// parameter may be quoted; names are case-insensitive).
MultipartError parseMultipartContentType(std::string_view contentType, std::string& boundary);

// Parses `body` into `out`. On error `out` is left in an unspecified state.
MultipartError parseMultipartBody(std::string_view body, std::string_view boundary, Form& out,
                                  const MultipartLimits& limits = {});

} // namespace br
