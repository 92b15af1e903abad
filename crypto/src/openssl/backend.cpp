// Digests, random bytes and comparison over OpenSSL libcrypto.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "crypto/crypto.h"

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
} // namespace

std::string sha1Hex(std::string_view data) { return digestHex(sha1Md(), "SHA-1", data); }
std::string sha256Hex(std::string_view data) { return digestHex(sha256Md(), "SHA-256", data); }

std::string secureRandomBytes(size_t n) {
    std::string bytes(n, '\0');
    if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(n)) != 1)
        throw std::runtime_error("no secure random source");
    return bytes;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace crypto
