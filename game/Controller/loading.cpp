/*
 * Builds the three-piece gauge once and from then on only stretches its centre and moves its right
 * cap. The pieces are held weakly here, so a reload after the group has gone changes just the
 * stored numbers.
 */
#include "Controller/loading.h"

#include <algorithm>

std::shared_ptr<eng::Group> Loading::createProgressBar(const ProgressBarOptions& options) {
    progressWidth = options.width;
    progressHeight = options.height;
    auto group = eng::Group::create();
    float top = -options.height * 0.5f - 1;
    auto left = eng::ImageObject::create(options.leftImage, eng::Folder::Resource, 0, top);
    auto centre = eng::ImageObject::create(options.centerImage, eng::Folder::Resource, kCentreStart, top, 1, 17);
    auto right = eng::ImageObject::create(options.rightImage, eng::Folder::Resource, kCentreStart + 1, top);
    group->insert(left);
    group->insert(centre);
    group->insert(right);
    progressbarMeterLeft = left;
    progressbarMeterCentar = centre;
    progressbarMeterRight = right;
    group->x = 120 - options.width * 0.5f;
    group->y = options.y;
    group_ = group;
    return group;
}

void Loading::reloadProgressBar(double newCount, double newSum) {
    count = newCount;
    sum = newSum;
    // The check on the sum avoids a division by zero. With a width of 200, 30 of 40 gives 0.75 and
    // fills 150, which puts the right cap at 158.
    double fraction = newSum > 0 ? std::clamp(newCount / newSum, 0.0, 1.0) : 0.0;
    float filled = static_cast<float>(progressWidth * fraction);
    if (auto centre = progressbarMeterCentar.lock()) {
        centre->setWidth(filled);
        centre->x = kCentreStart;
    }
    if (auto right = progressbarMeterRight.lock()) right->x = kCentreStart + filled;
}
