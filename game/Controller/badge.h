#pragma once
// A badge: a number over a red dot (or over a picture), as on the home screen's share button.
#include <memory>
#include <optional>
#include <string>

#include "Module/number/number.h"
#include "eng/display_object.h"
#include "eng/json.h"

struct BadgeOptions {
    float x = 0, y = 0;           // offset of the number from the badge's centre
    eng::Json str = 0;            // the number
    std::optional<std::string> image;  // a picture instead of the red dot
};

class Badge : public eng::Group {
public:
    // Replaces the number (100 when no value is given).
    void text(const eng::Json& value = nullptr);
    std::shared_ptr<NumberImage> number() const { return number_.lock(); }

    static constexpr float kDotRadius = 15;
    static constexpr const char* kDigits = "Images/badge";

private:
    friend std::shared_ptr<Badge> newBadgeImage(const BadgeOptions&);
    float offsetX_ = 0, offsetY_ = 0;
    std::weak_ptr<NumberImage> number_;
};

std::shared_ptr<Badge> newBadgeImage(const BadgeOptions& options = {});

namespace badge {
inline std::shared_ptr<Badge> newImage(const BadgeOptions& options = {}) { return newBadgeImage(options); }
} // namespace badge
