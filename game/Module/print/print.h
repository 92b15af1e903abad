#pragma once
// Debug output. `print` labels every line with the calling source file and line and writes it
// only while the debug switch was on when this module was loaded; shipped builds write nothing.
// Texts registered as secrets (the account token) never reach the output.
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "eng/json.h"

namespace g {
// The platform's own print (`_print`): writes the values on one line, separated by tabs.
extern std::function<void(const std::vector<std::string>& values)> print;
} // namespace g

// Latches the debug switch (the configuration's g::isDebug, handed in so the debug output does not
// depend on the configuration that logs through it). Runs when the configuration loads the module.
void loadPrintModule(bool debugSwitch);
bool printEnabled();

// A value handed to print: anything that converts to a JSON value.
struct PrintValue {
    eng::Json value;
    template <typename T>
    PrintValue(T&& v) : value(std::forward<T>(v)) {}
    PrintValue(const char* text) : value(text ? eng::Json(text) : eng::Json()) {}
};

void printValues(const std::vector<PrintValue>& values, const std::source_location& where);

// The first value of a print carries where the call was made: its default argument is evaluated
// at the caller's line when the value is converted.
struct PrintFirst {
    PrintValue value;
    std::source_location where;
    template <typename T>
    PrintFirst(T&& v, const std::source_location& at = std::source_location::current())
        : value(std::forward<T>(v)), where(at) {}
};

// print(a, b, ...): at most nine values are written, further ones are dropped.
template <typename... Values>
void print(PrintFirst first, Values&&... values) {
    printValues({std::move(first.value), PrintValue(std::forward<Values>(values))...}, first.where);
}
inline void print(const std::source_location& where = std::source_location::current()) { printValues({}, where); }

// One debug line, exactly as print does with one value.
void ksprint(std::string_view text, const std::source_location& where = std::source_location::current());

// Replaces this text with a mask in every debug line from now on (tokens, keys).
void addSecret(const std::string& secret);
void clearSecretsForTesting();
// The mask that stands in for a secret.
extern const char* const kRedacted;

// A programming error (a missing required argument): writes the message and stops the program.
[[noreturn]] void fatal(std::string_view message);
