/*
 * Turns an image name into a display object, choosing by the name's prefix between a picture drawn
 * directly from a folder and one fetched over the network. The caller gets an object back at once
 * in both cases; a picture that still has to be downloaded is added later inside the placeholder
 * already handed out. The positional overloads only fill in the options and end in the same
 * function.
 */
#include "Module/display/display.h"

#include <filesystem>

#include "Module/ksutil/ksutil.h"
#include "Module/library/library.h"
#include "eng/image_object.h"
#include "eng/timers.h"

namespace {

// The timer keeps onComplete from running inside newImage, so the caller already holds the
// returned object when it is called.
void callLater(const std::function<void()>& onComplete) {
    if (!onComplete) return;
    eng::timers().performWithDelay(display::kOnCompleteDelay, [onComplete](const eng::TimerEvent&) { onComplete(); });
}

std::shared_ptr<eng::DisplayObject> localImage(const NewImageOptions& o, const std::string& path) {
    auto picture = eng::ImageObject::create(path, o.dir, o.x, o.y);
    if (o.group) o.group->insert(picture);
    callLater(o.onComplete);
    return picture;
}

std::shared_ptr<eng::DisplayObject> webImage(const NewImageOptions& o) {
    const std::string name = ksutil::basename(o.image);
    auto cached = name.empty() || name == "." ? std::nullopt : pathInFolder(name, eng::Folder::Temporary);
    std::error_code ec;
    // The error_code form does not throw; a failed check simply counts as not cached.
    if (cached && std::filesystem::is_regular_file(*cached, ec)) {
        auto picture = eng::ImageObject::create(name, eng::Folder::Temporary, o.x, o.y);
        if (o.group) o.group->insert(picture);
        callLater(o.onComplete);
        return picture;
    }
    auto placeholder = eng::Group::create();
    placeholder->name = display::kPlaceholderName;
    placeholder->x = o.x;
    placeholder->y = o.y;
    if (o.group) o.group->insert(placeholder);
    std::weak_ptr<eng::Group> weak = placeholder;
    // Remembers where the placeholder was made, so the download callback can tell whether the
    // caller has moved it since.
    float madeX = o.x, madeY = o.y;
    auto onComplete = o.onComplete;
    checkDownload(o.image, [weak, name, madeX, madeY, onComplete] {
        auto holder = weak.lock();
        if (!holder || holder->isRemoved()) return;
        auto file = pathInFolder(name, eng::Folder::Temporary);
        std::error_code error;
        // checkDownload also reports back after a reply other than 200, having deleted the file,
        // so its existence must be tested again. In that case the placeholder stays empty and
        // onComplete is not called.
        if (!file || !std::filesystem::is_regular_file(*file, error)) return;
        auto picture = eng::ImageObject::create(name, eng::Folder::Temporary, 0, 0);
        // The picture's position is relative to the placeholder. If that was made at x = 0 and
        // moved to 100, a picture 60 wide goes to -30 and covers 70 to 130 on that axis.
        if (holder->x != madeX) picture->x -= picture->width() * 0.5f;
        if (holder->y != madeY) picture->y -= picture->height() * 0.5f;
        holder->insert(picture);
        callLater(onComplete);
    });
    return placeholder;
}

} // namespace

std::shared_ptr<eng::DisplayObject> newImage(const NewImageOptions& options) {
    if (ksutil::startsWith(options.image, display::kWebPrefix)) return webImage(options);
    std::string path = options.image;
    if (ksutil::startsWith(path, display::kLocalPrefix)) path = path.substr(std::string(display::kLocalPrefix).size());
    return localImage(options, path);
}

std::shared_ptr<eng::DisplayObject> newImage(const std::shared_ptr<eng::Group>& parent, const std::string& name,
                                             std::optional<eng::Folder> folder, float x, float y, bool) {
    NewImageOptions options;
    options.image = name;
    options.group = parent;
    options.x = x;
    options.y = y;
    options.dir = folder.value_or(eng::Folder::Resource);
    return newImage(options);
}

std::shared_ptr<eng::DisplayObject> newImage(const std::string& name, std::optional<eng::Folder> folder, float x, float y) {
    return newImage(nullptr, name, folder, x, y);
}
