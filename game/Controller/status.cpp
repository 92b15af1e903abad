/*
 * Builds the chapter label, growth gauge and step marker as one group, then lets reload place
 * everything that depends on the points. The parts are held by weak pointers, so reload locks each
 * one and skips those that no longer exist.
 */
#include "Controller/status.h"

#include "Controller/director.h"
#include "Controller/point.h"
#include "Controller/save.h"
#include "Module/library/library.h"
#include "eng/input.h"

namespace {
const char* const kBackground = "Images/status/status.png";
const char* const kMarker = "Images/status/icon.png";
const eng::Color kLabelColor{117, 93, 67, 255};

} // namespace

std::shared_ptr<StatusBar> StatusBar::create(const StatusOptions& options) {
    auto bar = std::make_shared<StatusBar>();
    auto background = eng::ImageObject::create(kBackground);
    bar->insert(background);
    eng::input().addTouchListener(background, [](const eng::TouchEvent&) { return true; });
    eng::input().addTapListener(background, [](const eng::TapEvent&) { return true; });

    eng::TextStyle style;
    style.size = 24;
    auto label = eng::TextObject::create("第" + std::to_string(director().getStage()) + "章", 0, 0, style, kLabelColor);
    label->setAnchor(0.5f, 0.5f);
    label->x = 100;
    label->y = 40;
    bar->insert(label);
    bar->label_ = label;

    auto gauge = bar->loading_->createProgressBar(options);
    gauge->x = kGaugeX;
    bar->insert(gauge);
    bar->gauge_ = gauge;

    // Just below the gauge, centred on the point it marks.
    auto marker = eng::ImageObject::create(kMarker);
    marker->setAnchor(0.5f, 0);
    // With a height of 20 the marker's top edge sits at gauge->y + 11.
    marker->y = gauge->y + options.height * 0.5f + 1;
    bar->insert(marker);
    bar->marker_ = marker;

    if (options.group) options.group->insert(bar);
    // Comes last because reload needs the gauge and marker stored above; a counter that has not
    // started counts as 0.
    bar->reload(static_cast<double>(growth().point.value_or(0)));
    return bar;
}

void StatusBar::reload(double point) {
    double limit = static_cast<double>(growth().limit);
    // The marker's place as a share of the limit: a next threshold of 40 with a limit of 100 gives
    // 0.4. In the finished phase, without a threshold, or with a limit of 0 (which would divide by
    // zero) it stays 1, the right end.
    double ratio = 1;
    if (save::storyPhase() != save::kFinishedPhase) {
        auto next = Director::storyTimeAt(director().getStage(), save::shortStory());
        ratio = next && limit > 0 ? std::min(1.0, *next / limit) : 1.0;
    }
    auto gauge = gauge_.lock();
    if (gauge) gauge->isVisible = point != 0;
    loading_->reloadProgressBar(point, limit);
    auto marker = marker_.lock();
    auto left = loading_->progressbarMeterLeft.lock();
    // The fill starts after the gauge's left cap, so the cap's width is added first: with a cap of
    // 10, a progressWidth of 200 and a ratio of 0.4, x is 55 + 10 + 80 = 145.
    if (marker && gauge)
        marker->x = gauge->x + (left ? left->width() : Loading::kCentreStart) +
                    static_cast<float>(loading_->progressWidth * ratio);
}
