#pragma once
// A picture (PNG or JPEG) from one of the app's folders. Created at a position, it is placed by
// its top-left corner. Its natural size comes from the file; a requested size stretches it.
// A missing or unreadable file is reported once, naming the file, and the object draws nothing.
// A shipped picture that comes later (the browser build fetches most of them on first use) has its
// real size at once and is drawn from the frame after its bytes arrive.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "eng/display_object.h"
#include "eng/storage.h"

namespace eng {

namespace detail { struct ImageData; }

class ImageObject : public DisplayObject {
public:
    static std::shared_ptr<ImageObject> create(const std::string& path, Folder folder = Folder::Resource,
                                               float x = 0, float y = 0);
    // Drawn at the requested size instead of the file's.
    static std::shared_ptr<ImageObject> create(const std::string& path, Folder folder, float x, float y,
                                               float width, float height);

    // A picture the engine made itself (a band of a web page), already decoded; it has no file.
    static std::shared_ptr<ImageObject> createFromData(std::shared_ptr<const detail::ImageData> data, float x, float y,
                                                       const std::string& name);
    std::string kind() const override { return "image"; }
    DrawType drawType() const override { return DrawType::Image; }

    float width() const override { return width_; }
    float height() const override { return height_; }
    void setWidth(float w) override { width_ = w; }
    void setHeight(float h) override { height_ = h; }

    // Shows another picture in the same object, at that picture's natural size (a digit of a
    // counter that changes, without a new object).
    void setPicture(const std::string& path, Folder folder = Folder::Resource);

    // The name the game gave (relative to the folder), the folder, and the file on disk.
    const std::string& path() const { return path_; }
    Folder folder() const { return folder_; }
    const std::filesystem::path& file() const { return file_; }
    bool isLoaded() const { return image_ != nullptr; }
    int naturalWidth() const;
    int naturalHeight() const;

    // Multiplies the picture's colours (255 leaves it unchanged); its alpha multiplies the opacity.
    Color tint{255, 255, 255, 255};
    // Adds the picture's light to what lies below instead of covering it (sparks, glows).
    bool additive = false;
    void setFillColor(Color color) override { tint = color; }

    void describe(Json& out) const override;

    const std::shared_ptr<const detail::ImageData>& imageData() const { return image_; }

private:
    // Shows the decoded picture at its natural size.
    void adoptPicture(std::shared_ptr<const detail::ImageData> data);
    std::string path_;
    Folder folder_ = Folder::Resource;
    std::filesystem::path file_;
    std::shared_ptr<const detail::ImageData> image_;
    float width_ = 0, height_ = 0;
};

const char* folderName(Folder folder);

} // namespace eng
