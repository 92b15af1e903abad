#include "Module/number/number.h"

#include <cmath>
#include <cstdlib>

#include "Module/library/reader.h"
#include "eng/image_object.h"

namespace number {
std::string textForm(const eng::Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
    if (value.is_number()) {
        double d = value.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) return std::to_string(static_cast<int64_t>(d));
        return value.dump();
    }
    if (value.is_null()) return "0";
    return value.dump();
}
} // namespace number

namespace {
// A number under the one number rule; 0 for anything else (the game passes 0 for a missing count).
eng::Json asNumber(const eng::Json& value) { return toNumber(value).value_or(0); }
} // namespace

std::shared_ptr<NumberImage> newNumberImage(const std::shared_ptr<eng::Group>& parent, const eng::Json& value,
                                            const std::string& folder, float x, float y) {
    auto image = std::make_shared<NumberImage>();
    image->folder_ = folder;
    if (parent) parent->insert(image);
    image->text(asNumber(value));
    image->x = x;
    image->y = y;
    return image;
}

void NumberImage::text(const eng::Json& value) {
    if (auto old = digits_.lock()) old->removeSelf();
    auto row = eng::Group::create();
    float left = 0;
    for (char c : number::textForm(value)) {
        auto digit = eng::ImageObject::create(folder_ + "/" + std::string(1, c) + ".png", eng::Folder::Resource, left, 0);
        row->insert(digit);
        left += digit->width() + kDigitGap;
    }
    row->setReferencePoint(0.5f, 0.5f);
    row->x = 0;
    row->y = 0;
    insert(row);
    digits_ = row;
}
