/*
 * Keeps text files, folders and JSON documents under the app's storage roots, and adds a few text
 * helpers and the advert hook. File and folder calls first turn their name into a path through
 * pathInFolder, and a name it refuses never reaches the disk. Disk errors go into error codes or
 * the debug output, so callers carry on after a failed write or delete. The advert functions share
 * one link object, which connectLibraryAds must fill before showRemoteAds can show anything.
 */
#include "Module/library/library.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "Module/ksutil/ksutil.h"
#include "Module/print/print.h"
#include "eng/clock.h"
#include "eng/log.h"

namespace fs = std::filesystem;

namespace {
const char* const kDirNameMissing = "Error!: dirName is nil value";
const char* const kDocNameMissing = "Error!: docName is nil value";
} // namespace

std::optional<fs::path> pathInFolder(std::string_view name, eng::Folder folder) {
    fs::path relative{std::string(name)};
    if (name.empty() || relative.is_absolute()) return std::nullopt;
    // Compares whole path parts, so "a/../b" is refused while "a..b/c" passes.
    for (const auto& part : relative)
        if (part == "..") return std::nullopt;
    return eng::storage().root(folder) / relative;
}

std::optional<std::string> readText(std::string_view fileName, eng::Folder folder) {
    auto path = pathInFolder(fileName, folder);
    if (!path) return std::nullopt;
    return eng::readFile(*path);
}

void writeText(std::string_view fileName, std::string_view text, eng::Folder folder, eng::WriteOptions options) {
    auto path = pathInFolder(fileName, folder);
    if (!path) {
        print("writeText: refused name", std::string(fileName));
        return;
    }
    std::error_code ec;
    // Only the folder's root is made here; folders inside the name wait until the first write has
    // failed.
    fs::create_directories(eng::storage().root(folder), ec);
    std::string error;
    if (eng::writeFileAtomic(*path, text, &error, options)) return;

    // The folders of the name may be missing: create "a/", then "a/b/" ... and try once more.
    static const std::regex run("[A-Za-z0-9]+/");
    const std::string name(fileName);
    std::string sofar;
    for (auto it = std::sregex_iterator(name.begin(), name.end(), run); it != std::sregex_iterator(); ++it) {
        // The path has to grow from the top because createDirectory makes one level per call:
        // "a/b/c.txt" yields "a/", then "a/b/".
        sofar += it->str();
        createDirectory(sofar, folder);
    }
    if (!eng::writeFileAtomic(*path, text, &error, options)) print("writeText failed", error);
}

std::optional<eng::Json> readJsonDocument(std::string_view fileName) {
    auto text = readText(fileName);
    if (!text) return std::nullopt;
    if (auto json = eng::parseJson(*text)) return json;
    auto path = pathInFolder(fileName, eng::Folder::Documents);
    if (!path) return std::nullopt;
    fs::path kept = *path;
    kept += ".damaged-" + std::to_string(eng::clock().epochSeconds());
    std::error_code ec;
    // Moving the file away means the next read finds no file instead of failing on the same text
    // again.
    fs::rename(*path, kept, ec);
    if (ec)
        eng::logWarning(std::string(fileName) + " does not parse and could not be kept aside: " + ec.message());
    else
        eng::logWarning(std::string(fileName) + " does not parse; kept as " + kept.filename().string());
    return std::nullopt;
}

// Makes a single level, so the parent must exist already. An existing folder or a disk error
// passes silently, while an empty name goes to fatal.
void createDirectory(std::string_view dirName, eng::Folder base) {
    if (dirName.empty()) fatal(kDirNameMissing);
    auto path = pathInFolder(dirName, base);
    if (!path) return;
    std::error_code ec;
    fs::create_directory(*path, ec);
}

bool existsDirectory(std::string_view dirName, eng::Folder base) {
    if (dirName.empty()) fatal(kDirNameMissing);
    auto path = pathInFolder(dirName, base);
    std::error_code ec;
    // The path is tested first, since a refused name leaves nothing to dereference. An ordinary
    // file of that name gives false.
    return path && fs::is_directory(*path, ec);
}

void deleteDocument(std::string_view docName, std::string_view folderName) {
    if (docName.empty()) fatal(kDocNameMissing);
    // With folderName "a" and docName "b.txt" the name is "a/b.txt"; without a folder it is the
    // document's name alone.
    std::string name = folderName.empty() ? std::string(docName) : std::string(folderName) + "/" + std::string(docName);
    auto path = pathInFolder(name, eng::Folder::Documents);
    if (!path) return;
    std::error_code ec;
    fs::remove(*path, ec);
}

namespace {
// The remainder with the divisor's sign, so it lies in [0, 60) for negative values too.
double floorMod(double a, double b) { return a - std::floor(a / b) * b; }
} // namespace

// Both parts are floored after wrapping: 75.9 gives "1:15", 3725 gives "2:05" because the hour is
// dropped, and -1 gives "59:59".
std::string changeSeconds(double seconds) {
    long minutes = static_cast<long>(std::floor(floorMod(seconds / 60.0, 60.0)));
    long secs = static_cast<long>(std::floor(floorMod(seconds, 60.0)));
    return std::to_string(minutes) + ":" + (secs < 10 ? "0" : "") + std::to_string(secs);
}

// Form-style encoding by byte: ASCII letters and digits stay, a space becomes "+", and the rest
// becomes "%" with two hex digits, so "a-b" gives "a%2Db". No text in gives no text out, unlike an
// empty text, which gives an empty one.
std::optional<std::string> url_encode(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text->size() * 3);
    for (size_t i = 0; i < text->size(); ++i) {
        // Without the unsigned cast, a byte above 127 could be negative and index outside the hex
        // digits.
        unsigned char c = static_cast<unsigned char>((*text)[i]);
        if (c == '\n') {
            out += "%0D%0A";
        } else if (c == ' ') {
            out += '+';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

eng::Json deepcopy(const eng::Json& value) { return value; }

namespace {
// Built on first use, so it exists however early it is asked for; until connected, its functions
// are empty.
LibraryAdsLink& adsLink() {
    static LibraryAdsLink link;
    return link;
}
} // namespace

void connectLibraryAds(LibraryAdsLink link) { adsLink() = std::move(link); }
const LibraryAdsLink& libraryAds() { return adsLink(); }

void showRemoteAds(const eng::Json& slot) {
    // The kind is checked before the text is read by reference, and an unconnected link ends here
    // too, because calling an empty std::function throws.
    if (!slot.is_string() || slot.get_ref<const std::string&>().empty() || !adsLink().show) {
        print("showRemoteAds: no advert shown for", ksutil::my_tostring(slot));
        return;
    }
    adsLink().show(slot.get<std::string>(), eng::Json::object());
}
