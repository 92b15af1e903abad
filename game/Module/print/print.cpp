/*
 * Formats debug values into lines and hands them to a replaceable output function. Values arrive
 * through printValues, which does nothing until loadPrintModule has switched output on. A leading
 * map goes line by line through dumpMap, other calls become a single row, and both end in emit,
 * which masks registered secrets before g::print sees them. The secrets list and the switch are
 * shared by the whole program.
 */
#include "Module/print/print.h"

#include <cstdio>
#include <cstdlib>

#include "Module/ksutil/ksutil.h"

const char* const kRedacted = "****";

namespace {

constexpr size_t kMaxValues = 9;
constexpr const char* kDumpLineStart = "### ";
constexpr const char* kDumpIndent = "   ";

bool gEnabled = false;

std::vector<std::string>& secrets() {
    static std::vector<std::string> list;
    return list;
}

// Account credentials are masked wherever they turn up in a dumped map.
bool isSecretKey(const std::string& key) { return key == "token" || key == "deal_token" || key == "next_deal_token"; }

// The search resumes four characters on, the length of the mask, so inserted text is not scanned
// again. With "abc" registered, "t=abc" becomes "t=****" and the search goes on from position 6.
std::string redact(std::string line) {
    for (const std::string& secret : secrets()) {
        if (secret.empty()) continue;
        for (size_t at = line.find(secret); at != std::string::npos; at = line.find(secret, at + 4))
            line.replace(at, secret.size(), kRedacted);
    }
    return line;
}

void emit(std::vector<std::string> values) {
    for (auto& value : values) value = redact(std::move(value));
    if (g::print) g::print(values);
}

std::string labelOf(const std::source_location& where) {
    return basenameOf(where.file_name()) + ":" + std::to_string(where.line()) + ":";
}

} // namespace

std::function<void(const std::vector<std::string>&)> g::print = [](const std::vector<std::string>& values) {
    std::string line;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) line += '\t';
        line += values[i];
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
};

void loadPrintModule(bool debugSwitch) { gEnabled = debugSwitch; }
bool printEnabled() { return gEnabled; }

namespace {
// Nested maps recurse with a longer line start; arrays count as plain values and stay on one line.
// {"a":{"b":1}} gives "### a", "### {", "###    b: 1" and "### }".
void dumpMap(const eng::Json& map, const std::string& lineStart) {
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value().is_object()) {
            emit({lineStart + it.key()});
            emit({lineStart + "{"});
            dumpMap(it.value(), lineStart + kDumpIndent);
            emit({lineStart + "}"});
        } else {
            std::string value = isSecretKey(it.key()) ? kRedacted : my_tostring(it.value());
            emit({lineStart + it.key() + ": " + value});
        }
    }
}
} // namespace

void printValues(const std::vector<PrintValue>& values, const std::source_location& where) {
    if (!gEnabled) return;
    const std::string label = labelOf(where);
    // Only the first value is looked at: when it is a map, the values after it are not written.
    if (!values.empty() && values.front().value.is_object()) {
        emit({label});
        dumpMap(values.front().value, kDumpLineStart);
        return;
    }
    std::vector<std::string> line{label};
    // Missing and null values become empty columns, so a row has a fixed width: print("a") writes
    // the label, "a" and eight empty texts.
    for (size_t i = 0; i < kMaxValues; ++i)
        line.push_back(i < values.size() && !values[i].value.is_null() ? my_tostring(values[i].value) : "");
    emit(std::move(line));
}

void ksprint(std::string_view text, const std::source_location& where) {
    printValues({PrintValue(std::string(text))}, where);
}

void addSecret(const std::string& secret) {
    // An empty text would match at every position of a line.
    if (secret.empty()) return;
    for (const auto& known : secrets())
        if (known == secret) return;
    secrets().push_back(secret);
}

void clearSecretsForTesting() { secrets().clear(); }

void fatal(std::string_view message) {
    // The length is passed explicitly because a string_view need not end in a zero byte.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}
