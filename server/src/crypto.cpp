/*
 * Wraps OpenSSL's random generator, digest and comparison behind string functions. Both random
 * functions draw through fillRandom, and any OpenSSL failure is thrown, so no caller receives a
 * weak or partial value.
 */
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace br {

namespace {
const char kHex[] = "0123456789abcdef";

// RAND_bytes returns 1 only on success; ignoring another result would leave predictable bytes in
// the buffer.
void fillRandom(unsigned char* out, size_t n) {
    if (RAND_bytes(out, static_cast<int>(n)) != 1) throw std::runtime_error("secure random source failed");
}
} // namespace

std::string randomHex(size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    fillRandom(raw.data(), raw.size());
    std::string out(bytes * 2, '0');
    for (size_t i = 0; i < bytes; ++i) {
        out[2 * i] = kHex[raw[i] >> 4];
        out[2 * i + 1] = kHex[raw[i] & 15];
    }
    return out;
}

// The alphabet needs 1 to 256 characters: an empty one divides by zero, and a longer one makes
// limit 0, so every byte is rejected and the loop never ends.
std::string randomText(size_t length, std::string_view alphabet) {
    // Rejection sampling keeps every character equally likely.
    const unsigned limit = 256 - (256 % alphabet.size());
    std::string out;
    out.reserve(length);
    unsigned char buf[64];
    while (out.size() < length) {
        fillRandom(buf, sizeof buf);
        for (unsigned char c : buf) {
            // With 62 characters limit is 248; keeping bytes 248 to 255 would favour the first
            // eight characters.
            if (c >= limit) continue;
            out.push_back(alphabet[c % alphabet.size()]);
            if (out.size() == length) break;
        }
    }
    return out;
}

std::string sha256Hex(std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // Fetched once: an implicit fetch on every call costs more than the digest of a short text.
    static EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!sha256 || EVP_Digest(data.data(), data.size(), md, &len, sha256, nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    std::string out(len * 2, '0');
    for (unsigned i = 0; i < len; ++i) {
        out[2 * i] = kHex[md[i] >> 4];
        out[2 * i + 1] = kHex[md[i] & 15];
    }
    return out;
}

bool constantTimeEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace br
