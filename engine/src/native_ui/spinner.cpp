/*
 * Shows a ring of bars that seems to turn, though only their opacity changes: create() places the
 * bars once, and while started a frame listener advances step_ by elapsed time and has paint()
 * fade them anew.
 */
#include "eng/spinner.h"

#include <cmath>

#include "eng/clock.h"

namespace eng {

namespace {
constexpr int kSpokes = 12;
constexpr int64_t kStepMs = 80;
} // namespace

std::shared_ptr<Spinner> Spinner::create(float x, float y, float size) {
    auto spinner = std::make_shared<Spinner>();
    spinner->x = x;
    spinner->y = y;
    spinner->size_ = size;
    const float c = size / 2, len = size * 0.26f, thick = std::max(2.0f, size * 0.08f);
    for (int i = 0; i < kSpokes; ++i) {
        // Each spoke is a holder rotated about the centre with a bar pointing up from it.
        auto holder = Group::create();
        holder->x = c;
        holder->y = c;
        holder->rotation = 360.0f * i / kSpokes;
        auto bar = RectShape::create(-thick / 2, -c, thick, len);
        bar->fill = Color{230, 230, 230, 255};
        holder->insert(bar);
        spinner->insert(holder);
    }
    spinner->paint();
    return spinner;
}

Spinner::~Spinner() {
    if (frameListener_) app().removeFrameListener(frameListener_);
}

void Spinner::paint() {
    for (int i = 0; i < kSpokes; ++i) {
        // Adding kSpokes keeps the remainder from going negative: at step 2, spoke 11 is (2 - 11 +
        // 12) % 12 = 3 steps behind, so its alpha is 0.79. The index relies on the spokes being
        // the first children, in order.
        int behind = (step_ - i + kSpokes) % kSpokes;
        children()[static_cast<size_t>(i)]->alpha = 1.0f - 0.07f * static_cast<float>(behind);
    }
}

void Spinner::start() {
    if (frameListener_) return;
    lastStepTime_ = clock().millis();
    // A weak pointer, so that the listener does not keep the spinner alive.
    std::weak_ptr<DisplayObject> weak = shared_from_this();
    frameListener_ = app().addFrameListener([weak](const FrameEvent& e) {
        auto self = std::static_pointer_cast<Spinner>(weak.lock());
        if (!self) return;
        // A late frame catches up in whole steps and carries the rest over: 200 ms gives two steps
        // and leaves 40 ms.
        while (e.time - self->lastStepTime_ >= kStepMs) {
            self->lastStepTime_ += kStepMs;
            self->step_ = (self->step_ + 1) % kSpokes;
        }
        self->paint();
    });
}

void Spinner::stop() {
    if (!frameListener_) return;
    app().removeFrameListener(frameListener_);
    // Without this reset start() would return early; step_ stays, so a restart resumes there.
    frameListener_ = {};
}

void Spinner::describe(Json& out) const { out["running"] = isRunning(); }

} // namespace eng
