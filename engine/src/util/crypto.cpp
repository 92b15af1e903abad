#include "eng/crypto.h"

#include "crypto/crypto.h"

// The engine's names for the shared crypto library (one implementation for the client and the server).
namespace eng {

std::string sha1Hex(std::string_view data) { return crypto::sha1Hex(data); }
std::string sha256Hex(std::string_view data) { return crypto::sha256Hex(data); }
std::string secureRandomBytes(size_t n) { return crypto::secureRandomBytes(n); }
std::string secureRandomHex(size_t bytes) { return crypto::secureRandomHex(bytes); }
std::string toHex(std::string_view bytes) { return crypto::toHex(bytes); }
bool constantTimeEquals(std::string_view a, std::string_view b) { return crypto::constantTimeEquals(a, b); }

} // namespace eng
