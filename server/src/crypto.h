#pragma once
// Secure random texts, SHA-256 and constant-time comparison (OpenSSL libcrypto).
#include <string>
#include <string_view>

namespace br {

// `bytes` bytes from the operating system's secure generator, as lower-case hex (2 * bytes characters).
std::string randomHex(size_t bytes);
// `length` characters drawn uniformly from `alphabet` with the secure generator.
std::string randomText(size_t length, std::string_view alphabet);
// Lower-case hex SHA-256 of `data` (64 characters).
std::string sha256Hex(std::string_view data);
// Compares two texts in time that depends only on their lengths.
bool constantTimeEqual(std::string_view a, std::string_view b);

} // namespace br
