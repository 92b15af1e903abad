// Digests, random bytes and comparison for the browser build: the digests of libmd (built for the
// web from Debian's source), random bytes from the browser's crypto.getRandomValues (getentropy).
#include <md/sha1.h>
#include <md/sha2.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "crypto/crypto.h"

namespace crypto {

std::string sha1Hex(std::string_view data) {
    SHA1_CTX context;
    SHA1Init(&context);
    SHA1Update(&context, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    uint8_t digest[SHA1_DIGEST_LENGTH];
    SHA1Final(digest, &context);
    return toHex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string sha256Hex(std::string_view data) {
    SHA2_CTX context;
    SHA256Init(&context);
    SHA256Update(&context, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256Final(digest, &context);
    return toHex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string secureRandomBytes(size_t n) {
    std::string bytes(n, '\0');
    // getentropy hands out at most 256 bytes a call.
    for (size_t done = 0; done < n;) {
        size_t part = std::min<size_t>(256, n - done);
        if (getentropy(bytes.data() + done, part) != 0) throw std::runtime_error("no secure random source");
        done += part;
    }
    return bytes;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    volatile unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i) difference = static_cast<unsigned char>(difference | (a[i] ^ b[i]));
    return difference == 0;
}

} // namespace crypto
