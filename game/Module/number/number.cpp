/*
 * Draws a number as a row of one picture per character, in a child group that is reused from one
 * call to the next. newNumberImage converts its input to a number first and passes it to
 * NumberImage::text, which gets the characters from number::textForm and matches them to the row's
 * children by index. A direct call of text skips that conversion, so a string is drawn character
 * by character as it stands.
 */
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
        // A whole double loses its fraction: 12.0 gives "12", while 12.5 falls through to dump.
        // The 9e15 limit keeps the cast inside int64_t and below 2^53, up to which doubles hold
        // every whole number exactly.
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
    auto row = digits_.lock();
    // The row is only held weakly, so it may be gone or sit under another parent; a stray one is
    // removed before a new row is built.
    if (!row || row->parent().get() != this) {
        if (row) row->removeSelf();
        row = eng::Group::create();
        insert(row);
        digits_ = row;
    }
    // The digit objects stay; only a digit that changed gets another picture.
    const std::string text = number::textForm(value);
    float left = 0;
    size_t index = 0;
    for (char c : text) {
        std::string path = folder_ + "/" + std::string(1, c) + ".png";
        auto digit = index < row->numChildren()
                         ? std::dynamic_pointer_cast<eng::ImageObject>(row->children()[index])
                         : nullptr;
        if (!digit) {
            digit = eng::ImageObject::create(path, eng::Folder::Resource);
            row->insert(index, digit);
        } else if (digit->path() != path) {
            digit->setPicture(path);
        }
        // Set for unchanged digits too, since a new picture further left may have another width.
        // Digits 10 units wide start at 0, 12 and 24.
        digit->x = left;
        digit->y = 0;
        left += digit->width() + kDigitGap;
        ++index;
    }
    while (row->numChildren() > index) row->children().back()->removeSelf();
    row->setReferencePoint(0.5f, 0.5f);
    row->x = 0;
    row->y = 0;
}
