/*
 * Answers requests under /play from one flat folder, reading the files from disk on each request.
 * serve() settles the path and method first, then checks the name, then picks headers from the
 * name alone, and last looks for a compressed copy the browser accepts before falling back to the
 * plain file. It keeps no state but the folder path, so a build placed there later is picked up
 * without a restart.
 */
#include "play_files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace br {

namespace fs = std::filesystem;

namespace {
// Only names of this folder: letters, digits, '.', '-', '_', not starting with a dot.
bool isPlainName(std::string_view name) {
    // With '/' refused and no leading dot, neither ".." nor a path into a sub-folder gets through;
    // '%' is refused too, so nothing escaped reaches the file system.
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::string typeOf(std::string_view name) {
    auto ends = [&](std::string_view suffix) {
        // The size test comes first because the subtraction would wrap around for a name shorter
        // than the suffix.
        return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
    };
    if (ends(".html")) return "text/html; charset=utf-8";
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".wasm")) return "application/wasm";
    if (ends(".json")) return "application/json; charset=utf-8";
    if (ends(".png")) return "image/png";
    if (ends(".jpg")) return "image/jpeg";
    if (ends(".ogg")) return "audio/ogg";
    if (ends(".ico")) return "image/x-icon";
    return "application/octet-stream";
}

// bloomreap.<16 hex digits>.<ext>: named by its contents, so it can be kept for good.
bool isContentNamed(std::string_view name) {
    constexpr std::string_view kStart = "bloomreap.";
    // The 18 is sixteen digits, a dot and at least one character of extension:
    // "bloomreap.0123456789abcdef.js" passes, while upper-case digits or a shorter hash do not.
    if (name.substr(0, kStart.size()) != kStart || name.size() < kStart.size() + 18) return false;
    std::string_view hash = name.substr(kStart.size(), 16);
    for (char c : hash)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return name[kStart.size() + 16] == '.';
}

// Whether the Accept-Encoding header lists the coding (and does not refuse it with q=0).
bool accepts(std::string_view header, std::string_view coding) {
    size_t start = 0;
    // "<=" lets an empty header or a trailing comma give one last empty item, which matches no
    // coding.
    while (start <= header.size()) {
        size_t end = header.find(',', start);
        std::string_view item = header.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        size_t semi = item.find(';');
        std::string_view token = item.substr(0, semi);
        while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
        // The first item naming the coding decides. For "gzip;q=0, br", gzip gives 0 and is
        // refused, while br has no q and is accepted. "*" is not treated as a match, so such a
        // client gets the plain file.
        if (token == coding) {
            std::string_view params = semi == std::string_view::npos ? std::string_view() : item.substr(semi + 1);
            size_t q = params.find("q=");
            if (q == std::string_view::npos) return true;
            // Copied because strtod needs a terminating zero, which a string_view lacks; text that
            // is not a number reads as 0 and so refuses the coding.
            std::string value(params.substr(q + 2));
            return std::strtod(value.c_str(), nullptr) > 0;
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return false;
}

std::optional<std::string> readWhole(const fs::path& path) {
    std::error_code ec;
    // The error_code form reports a missing file as false instead of throwing, and directories
    // fail here too. An empty file still gives an empty string, not nullopt.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

HttpResponse textReply(int status, std::string text) {
    HttpResponse r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = std::move(text);
    return r;
}
} // namespace

PlayFiles::PlayFiles(fs::path folder) : folder_(std::move(folder)) {}

fs::path PlayFiles::besideBinary() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // An empty path makes serve() answer with its note about the absent build.
    if (ec) return {};
    return self.parent_path().parent_path() / "web" / "play";
}

std::optional<HttpResponse> PlayFiles::serve(const HttpRequest& request) const {
    const std::string& path = request.path;
    // Without the final slash the browser would resolve the page's relative links against "/"
    // instead of "/play/".
    if (path == "/play") {
        HttpResponse r = textReply(301, "");
        r.headers.emplace_back("Location", std::string(kPlayPrefix));
        return r;
    }
    if (path.rfind(kPlayPrefix, 0) != 0) return std::nullopt;
    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse r = textReply(405, "method not allowed\n");
        r.headers.emplace_back("Allow", "GET, HEAD");
        return r;
    }
    std::string name = path.substr(kPlayPrefix.size());
    if (name.empty()) name = "index.html";
    if (!isPlainName(name)) return textReply(404, "not found\n");
    // index.html stands for the whole build: without it, even a file that exists is answered with
    // the note.
    if (folder_.empty() || !fs::exists(folder_ / "index.html"))
        return textReply(404, "the browser build is not here: bash scripts/web/build.sh\n");

    HttpResponse r;
    r.contentType = typeOf(name);
    r.headers.emplace_back("Cache-Control", isContentNamed(name) ? "public, max-age=31536000, immutable" : "no-cache");
    // Sent with plain replies as well, so a shared cache does not hand one client's compressed
    // body to another that cannot read it.
    r.headers.emplace_back("Vary", "Accept-Encoding");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    // br is tried first whatever weights the header gives. A missing copy just moves on to the
    // next coding, then to the plain file, so compressed copies are optional.
    for (const char* coding : {"br", "gzip"}) {
        if (!accepts(request.acceptEncoding, coding)) continue;
        // The suffix goes after the full name, as in index.html.gz, while the content type set
        // above stays that of index.html.
        std::string suffix = std::string(".") + (std::string_view(coding) == "gzip" ? "gz" : coding);
        if (auto packed = readWhole(folder_ / (name + suffix))) {
            r.body = std::move(*packed);
            r.headers.emplace_back("Content-Encoding", coding);
            return r;
        }
    }
    auto body = readWhole(folder_ / name);
    if (!body) return textReply(404, "not found\n");
    r.body = std::move(*body);
    return r;
}

} // namespace br
