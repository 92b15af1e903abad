/*
 * Collects named fields and writes them as one multipart/form-data body. The constructor fixes the
 * boundary, addField stores each value as text, and getBody joins the fields in the order they
 * were added. getBody also records the content type and length, which is why getHeaders has to
 * come after it.
 */
#include "Module/network/MultipartFormData.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>

#include "Module/ksutil/ksutil.h"
#include "Module/print/print.h"
#include "eng/clock.h"
#include "eng/crypto.h"

namespace {

constexpr const char* kCRLF = "\r\n";

// The identity of this process and object: the boundary must differ between objects made in the
// same second, so a counter joins the pid.
std::string identityText(const void* self) {
    // Atomic, so objects made on different threads still draw different numbers.
    static std::atomic<uint64_t> counter{0};
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%d:%p:%llu", static_cast<int>(::getpid()), self,
                  static_cast<unsigned long long>(++counter));
    return buffer;
}

// CR, LF, CR LF and LF CR all become CR LF.
std::string normaliseLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            char other = c == '\r' ? '\n' : '\r';
            // Swallows the second half of a pair so it counts as one line end. Two equal
            // characters are not a pair: "\n\n" stays two line ends.
            if (i + 1 < text.size() && text[i + 1] == other) ++i;
            out += kCRLF;
        } else {
            out += c;
        }
    }
    return out;
}

std::string withoutCRLF(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a full CR LF pair is dropped; a lone CR or LF stays and is later turned into CR LF
        // by getBody.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace

MultipartFormData::MultipartFormData() {
    std::string seed = "MultipartFormData" + identityText(this) + std::to_string(eng::clock().epochSeconds()) +
                       std::to_string(static_cast<long long>(std::clock()));
    // Hashing gives the boundary a fixed length and only hex digits after the prefix, whatever the
    // seed contains.
    boundary_ = "MPFD-" + eng::sha1Hex(seed);
    headers_.emplace_back("MIME-Version", "1.0");
}

std::string MultipartFormData::fieldText(const eng::Json& value) {
    if (value.is_string()) return value.get<std::string>();
    return ksutil::my_tostring(value);
}

void MultipartFormData::addField(const std::string& name, const eng::Json& value) {
    elements_.push_back({name, fieldText(value)});
}

// Can be called again after more fields are added: the body is rebuilt from the start and the two
// headers are overwritten, not repeated.
std::string MultipartFormData::getBody() {
    std::string body = normaliseLineEnds("\n\n");
    for (size_t i = 0; i < elements_.size(); ++i) {
        const bool last = i + 1 == elements_.size();
        const Element& element = elements_[i];
        // The blank line after the disposition ends the part's own headers; what follows it is the
        // value.
        std::string piece = "--" + boundary_ + "\n" + "Content-Disposition: form-data; name=\"" + element.name +
                            "\"\n\n" + (last ? withoutCRLF(element.value) : element.value);
        // The last field goes without this line end because the closing boundary brings its own in
        // front.
        if (!last) piece += "\n";
        body += normaliseLineEnds(piece);
    }
    body += normaliseLineEnds("\n--" + boundary_ + "--\n");

    auto setHeader = [this](const std::string& key, const std::string& value) {
        for (auto& [name, existing] : headers_)
            if (name == key) {
                existing = value;
                return;
            }
        headers_.emplace_back(key, value);
    };
    setHeader("Content-Type", "multipart/form-data; boundary=" + boundary_);
    // Measured after the line ends are normalised, since each lone LF grows to two bytes and the
    // length must match what is sent.
    setHeader("Content-Length", std::to_string(body.size()));
    return body;
}

const MultipartFormData::Headers& MultipartFormData::getHeaders() const {
    bool hasType = false, hasLength = false;
    for (const auto& [name, value] : headers_) {
        hasType |= name == "Content-Type";
        hasLength |= name == "Content-Length";
    }
    // Tests only that both headers exist. After a later addField the old length would still pass,
    // so getBody has to run again first.
    if (!hasType || !hasLength) fatal("Error : getBody must be called before getHeaders");
    return headers_;
}
