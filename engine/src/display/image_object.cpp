/*
 * Shows a picture that comes from a file or from image data already at hand. Both ways end in
 * adoptPicture(), which keeps the shared data and sets the size to the picture's own. With no data
 * the object still exists but measures 0 by 0, and describe() reports it as missing.
 */
#include "eng/image_object.h"

#include "graphics/image_cache.h"

namespace eng {

const char* folderName(Folder folder) {
    switch (folder) {
    case Folder::Resource: return "resource";
    case Folder::Documents: return "documents";
    case Folder::Temporary: return "temporary";
    }
    return "resource";
}

std::shared_ptr<ImageObject> ImageObject::create(const std::string& path, Folder folder, float x, float y) {
    auto image = std::make_shared<ImageObject>();
    image->setPicture(path, folder);
    image->x = x;
    image->y = y;
    return image;
}

void ImageObject::setPicture(const std::string& path, Folder folder) {
    path_ = path;
    folder_ = folder;
    file_ = storage().path(path, folder);
    adoptPicture(detail::loadImage(file_, folder != Folder::Resource));
}

void ImageObject::adoptPicture(std::shared_ptr<const detail::ImageData> data) {
    image_ = std::move(data);
    width_ = image_ ? static_cast<float>(image_->width) : 0;
    height_ = image_ ? static_cast<float>(image_->height) : 0;
}

std::shared_ptr<ImageObject> ImageObject::create(const std::string& path, Folder folder, float x, float y,
                                                 float width, float height) {
    auto image = create(path, folder, x, y);
    // Has to follow the loading, which sets the picture's own size. A later setPicture() replaces
    // this size in the same way.
    image->width_ = width;
    image->height_ = height;
    return image;
}

std::shared_ptr<ImageObject> ImageObject::createFromData(std::shared_ptr<const detail::ImageData> data, float x,
                                                         float y, const std::string& name) {
    auto image = std::make_shared<ImageObject>();
    // The name stands in for the path, so describe() reports it as the image and the driver's
    // search by image finds it.
    image->path_ = name;
    image->adoptPicture(std::move(data));
    image->x = x;
    image->y = y;
    return image;
}

int ImageObject::naturalWidth() const { return image_ ? image_->width : 0; }
int ImageObject::naturalHeight() const { return image_ ? image_->height : 0; }

void ImageObject::describe(Json& out) const {
    out["image"] = path_;
    out["folder"] = folderName(folder_);
    if (!image_) out["missing"] = true;
    // A shipped picture whose bytes are still on their way (the browser build), or never came.
    else if (!image_->surface) out[image_->arriving ? "arriving" : "missing"] = true;
    // Opaque white counts as no tint and is left out of the description.
    if (!(tint == Color{255, 255, 255, 255})) out["tint"] = colorToJson(tint);
}

} // namespace eng
