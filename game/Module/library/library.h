#pragma once
// The library: small text files and folders in the app's folders, the clock text of timers,
// URL encoding, deep copies, the loading layer, the download-once cache and the hook through which a
// server reply shows an advert (the popup's is in Module/remote_popup).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "eng/json.h"
#include "eng/storage.h"

namespace eng {
class Group;
class Spinner;
} // namespace eng

namespace g {
// The loading layer's two slots (`__loadingModalGroup`, `__spinner`); empty while it is hidden.
// The stage owns the layer; these only refer to it.
extern std::weak_ptr<eng::Group> loadingModalGroup;
extern std::weak_ptr<eng::Spinner> spinner;
} // namespace g

// Consumes a tap or touch so nothing beneath reacts.
template <typename... Any>
bool returnTrue(const Any&...) {
    return true;
}

// The whole file, or nothing when it cannot be opened. Names stay inside the folder.
std::optional<std::string> readText(std::string_view fileName, eng::Folder folder = eng::Folder::Documents);
// Replaces the file atomically, creating the folders of the name when they are missing.
// Never reports a failure (the debug output mentions it).
void writeText(std::string_view fileName, std::string_view text, eng::Folder folder = eng::Folder::Documents,
               eng::WriteOptions options = {});
// A JSON document of the documents folder: nothing when it is missing. One that does not parse is
// kept beside it as "<name>.damaged-<seconds since the epoch>" (and reported), then reads as missing,
// so the game goes on with its defaults without losing what the file held.
std::optional<eng::Json> readJsonDocument(std::string_view fileName);
void createDirectory(std::string_view dirName, eng::Folder base = eng::Folder::Documents);
bool existsDirectory(std::string_view dirName, eng::Folder base = eng::Folder::Documents);
// Deletes documents/[folderName/]docName; a missing file is not an error.
void deleteDocument(std::string_view docName, std::string_view folderName = {});

// Clock text "m:ss" of a number of seconds (minutes wrap at 60, negative values count back).
std::string changeSeconds(double seconds);
std::optional<std::string> url_encode(const std::optional<std::string>& text);
eng::Json deepcopy(const eng::Json& value);

// Makes sure the file of an "http://" URL is in the folder, then calls onReady.
void checkDownload(const std::string& url, std::function<void()> onReady,
                   eng::Folder folder = eng::Folder::Temporary);

// The loading layer: a spinner panel that does not block taps.
void showModal();
void hideModal();
// True while the layer is on the stage (a layer removed with everything else counts as hidden).
bool isModalShown();

// Asks the ads hub to show the named slot.
void showRemoteAds(const eng::Json& slot);
// What the library needs of the ads hub (the hub sits above the library, so boot connects it):
// show a slot with options, remove one, and the slots shown at the moment with their options.
struct LibraryAdsLink {
    std::function<void(const std::string& slot, const eng::Json& options)> show;
    std::function<void(const std::string& slot)> remove;
    std::function<eng::Json()> showing;
};
void connectLibraryAds(LibraryAdsLink link);
const LibraryAdsLink& libraryAds();

// The path a name resolves to inside a folder, or nothing for a name that would leave it
// (absolute, or with a ".." part).
std::optional<std::filesystem::path> pathInFolder(std::string_view name, eng::Folder folder);
