#include "crypto/crypto.h"

#include <stdexcept>

// The parts that are the same on every platform; the digests, the random source and the comparison
// are the backend's (openssl/ on the desktop and the server, web/ in the browser build).
namespace crypto {

std::string toHex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

std::string secureRandomHex(size_t bytes) { return toHex(secureRandomBytes(bytes)); }

std::string secureRandomText(size_t length, std::string_view alphabet) {
    if (alphabet.empty() || alphabet.size() > 256) throw std::invalid_argument("secureRandomText: alphabet size");
    // Rejection sampling keeps every character equally likely.
    const unsigned limit = 256 - (256 % alphabet.size());
    std::string out;
    out.reserve(length);
    while (out.size() < length) {
        for (unsigned char c : secureRandomBytes(64)) {
            if (c >= limit) continue;
            out.push_back(alphabet[c % alphabet.size()]);
            if (out.size() == length) break;
        }
    }
    return out;
}

} // namespace crypto
