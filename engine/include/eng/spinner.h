#pragma once
// The activity spinner widget: a ring of spokes that turns in steps while started.
#include <memory>

#include "eng/app.h"
#include "eng/display_object.h"

namespace eng {

class Spinner : public Group {
public:
    // A spinner of the given size whose top-left corner is at (x, y); not started.
    static std::shared_ptr<Spinner> create(float x, float y, float size = 100);
    ~Spinner() override;
    std::string kind() const override { return "spinner"; }
    Bounds localBox() const override { return {0, 0, size_, size_}; }
    float width() const override { return size_; }
    float height() const override { return size_; }

    void start();
    void stop();
    bool isRunning() const { return static_cast<bool>(frameListener_); }
    int step() const { return step_; }  // which spoke is brightest
    void describe(Json& out) const override;

private:
    void paint();
    float size_ = 100;
    int step_ = 0;
    int64_t lastStepTime_ = 0;
    FrameHandle frameListener_;
};

} // namespace eng
