#pragma once
// The status bar of the home, gathering, album and shop screens: the chapter label and the growth
// gauge with a marker where the next step's threshold lies.
#include <memory>

#include "Controller/loading.h"
#include "eng/display_object.h"
#include "eng/image_object.h"
#include "eng/text_object.h"

struct StatusOptions : ProgressBarOptions {
    std::shared_ptr<eng::Group> group;  // parent to insert into
};

class StatusBar : public eng::Group {
public:
    // `new` of `status`: builds the bar and draws the growth counter's points.
    static std::shared_ptr<StatusBar> create(const StatusOptions& options = {});

    // Redraws the gauge for a growth count and moves the marker to the next step.
    void reload(double point);

    std::shared_ptr<eng::Group> gauge() const { return gauge_.lock(); }
    std::shared_ptr<eng::ImageObject> marker() const { return marker_.lock(); }
    std::shared_ptr<eng::TextObject> label() const { return label_.lock(); }
    const Loading& loading() const { return *loading_; }

    static constexpr float kGaugeX = 55;

private:
    std::shared_ptr<Loading> loading_ = Loading::create();
    std::weak_ptr<eng::Group> gauge_;
    std::weak_ptr<eng::ImageObject> marker_;
    std::weak_ptr<eng::TextObject> label_;
};
