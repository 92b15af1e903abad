#pragma once
// Digests and secure random bytes (the shared crypto library, over OpenSSL libcrypto).
#include <string>
#include <string_view>

namespace eng {

std::string sha1Hex(std::string_view data);    // lower-case hex
std::string sha256Hex(std::string_view data);  // lower-case hex
// n bytes from the operating system's secure generator; throws std::runtime_error if none is available.
std::string secureRandomBytes(size_t n);
std::string secureRandomHex(size_t bytes);
std::string toHex(std::string_view bytes);
// Compares two strings in time independent of where they differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

} // namespace eng
