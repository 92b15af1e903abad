#pragma once
// Digests, secure random bytes and constant-time comparison (OpenSSL libcrypto on the desktop and the
// server, libmd and the browser's random source in the browser build).
#include <cstddef>
#include <string>
#include <string_view>

namespace crypto {

// Lower-case hex of a digest of `data` (40 and 64 characters).
std::string sha1Hex(std::string_view data);
std::string sha256Hex(std::string_view data);
// Lower-case hex of any bytes (two characters a byte).
std::string toHex(std::string_view bytes);
// `n` bytes from the operating system's secure generator; throws std::runtime_error if none is available.
std::string secureRandomBytes(size_t n);
// `bytes` secure random bytes as lower-case hex (2 * bytes characters).
std::string secureRandomHex(size_t bytes);
// `length` characters drawn uniformly from `alphabet` (1..256 characters) with the secure generator.
std::string secureRandomText(size_t length, std::string_view alphabet);
// Compares two texts in time that depends only on their lengths, never on where they differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

} // namespace crypto
