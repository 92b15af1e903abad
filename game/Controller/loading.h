#pragma once
// The growth gauge: a three-piece bar (left cap, a 1-unit centre stretched to the filled length,
// right cap) whose filled part is count / sum of its width.
#include <memory>
#include <string>

#include "eng/display_object.h"
#include "eng/image_object.h"

struct ProgressBarOptions {
    float y = 70;
    float width = 200;
    float height = 14;
    std::string leftImage = "Images/status/left.png";
    std::string centerImage = "Images/status/metor.png";
    std::string rightImage = "Images/status/right.png";
};

class Loading {
public:
    // `new` of `loading`.
    static std::shared_ptr<Loading> create() { return std::make_shared<Loading>(); }

    float progressWidth = 0, progressHeight = 0;
    double count = 0, sum = 0;  // last values shown
    std::weak_ptr<eng::ImageObject> progressbarMeterLeft, progressbarMeterCentar, progressbarMeterRight;

    std::shared_ptr<eng::Group> createProgressBar(const ProgressBarOptions& options = {});
    // Fills count / sum of the width (nothing filled when sum is not above 0; never beyond the width).
    void reloadProgressBar(double count, double sum);

    std::shared_ptr<eng::Group> group() const { return group_.lock(); }
    // Where the centre starts, right of the left cap.
    static constexpr float kCentreStart = 8;

private:
    std::weak_ptr<eng::Group> group_;
};
