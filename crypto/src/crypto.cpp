#include "crypto/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace crypto {

namespace {
// Each digest is fetched once: an implicit fetch on every call costs more than hashing a short text.
const EVP_MD* sha1Md() {
    static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    return md;
}
const EVP_MD* sha256Md() {
    static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}

std::string digestHex(const EVP_MD* md, const char* name, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!md || EVP_Digest(data.data(), data.size(), out, &length, md, nullptr) != 1)
        throw std::runtime_error(std::string(name) + " failed");
    return toHex(std::string_view(reinterpret_cast<const char*>(out), length));
}

void fillRandom(unsigned char* out, size_t n) {
    if (n > 0 && RAND_bytes(out, static_cast<int>(n)) != 1) throw std::runtime_error("no secure random source");
}
} // namespace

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

std::string sha1Hex(std::string_view data) { return digestHex(sha1Md(), "SHA-1", data); }
std::string sha256Hex(std::string_view data) { return digestHex(sha256Md(), "SHA-256", data); }

std::string secureRandomBytes(size_t n) {
    std::string bytes(n, '\0');
    fillRandom(reinterpret_cast<unsigned char*>(bytes.data()), n);
    return bytes;
}

std::string secureRandomHex(size_t bytes) { return toHex(secureRandomBytes(bytes)); }

std::string secureRandomText(size_t length, std::string_view alphabet) {
    if (alphabet.empty() || alphabet.size() > 256) throw std::invalid_argument("secureRandomText: alphabet size");
    // Rejection sampling keeps every character equally likely.
    const unsigned limit = 256 - (256 % alphabet.size());
    std::string out;
    out.reserve(length);
    unsigned char buf[64];
    while (out.size() < length) {
        fillRandom(buf, sizeof buf);
        for (unsigned char c : buf) {
            if (c >= limit) continue;
            out.push_back(alphabet[c % alphabet.size()]);
            if (out.size() == length) break;
        }
    }
    return out;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace crypto
