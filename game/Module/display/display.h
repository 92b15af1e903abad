#pragma once
// The image factory every picture of the game goes through. On top of the engine's pictures it
// draws pictures named by "http://" addresses (downloaded once into the temporary folder and drawn
// from there) and accepts local paths with the prefix "local://".
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "eng/display_object.h"
#include "eng/storage.h"

struct NewImageOptions {
    std::string image;  // file name or web address
    std::shared_ptr<eng::Group> group;
    float x = 0, y = 0;  // top-left corner
    eng::Folder dir = eng::Folder::Resource;
    // Called (through a 1 ms timer) once the picture exists.
    std::function<void()> onComplete;
};

// The picture, or for a web address that is not cached yet an empty placeholder group that the
// picture fills once downloaded. When the caller moved the placeholder in the meantime the picture is
// centred on the point it was moved to, axis by axis.
std::shared_ptr<eng::DisplayObject> newImage(const NewImageOptions& options);
// Positional form: parent (may be null), name, folder, top-left corner. The last flag is accepted
// for callers that pass it and changes nothing: pictures are always loaded at full resolution.
std::shared_ptr<eng::DisplayObject> newImage(const std::shared_ptr<eng::Group>& parent, const std::string& name,
                                             std::optional<eng::Folder> folder = std::nullopt, float x = 0,
                                             float y = 0, bool fullResolution = false);
std::shared_ptr<eng::DisplayObject> newImage(const std::string& name, std::optional<eng::Folder> folder = std::nullopt,
                                             float x = 0, float y = 0);

namespace display {
inline constexpr const char* kWebPrefix = "http://";
inline constexpr const char* kLocalPrefix = "local://";
inline constexpr int64_t kOnCompleteDelay = 1;
// The placeholder of a web picture that is still downloading carries this name.
inline constexpr const char* kPlaceholderName = "newImage-placeholder";
} // namespace display
