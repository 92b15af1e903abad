/*
 * Builds a badge from a centred picture or dot and a number that can be replaced later through
 * text().
 */
#include "Controller/badge.h"

#include "eng/image_object.h"
#include "eng/shapes.h"

namespace {
const eng::Color kDotColor{216, 40, 60, 255};
}

std::shared_ptr<Badge> newBadgeImage(const BadgeOptions& options) {
    auto badge = std::make_shared<Badge>();
    // Stored before text() runs below, which places the number by them.
    badge->offsetX_ = options.x;
    badge->offsetY_ = options.y;
    if (options.image) {
        auto picture = eng::ImageObject::create(*options.image);
        picture->setAnchor(0.5f, 0.5f);
        picture->x = 0;
        picture->y = 0;
        badge->insert(picture);
    } else {
        auto dot = eng::Circle::create(0, 0, Badge::kDotRadius);
        dot->fill = kDotColor;
        badge->insert(dot);
    }
    badge->text(options.str);
    return badge;
}

void Badge::text(const eng::Json& value) {
    if (auto old = number_.lock()) old->removeSelf();
    // The badge must already be owned by a shared_ptr for shared_from_this(), so text() cannot be
    // called from a constructor.
    number_ = newNumberImage(std::static_pointer_cast<eng::Group>(shared_from_this()),
                             value.is_null() ? eng::Json(100) : value, kDigits, offsetX_, offsetY_);
}
