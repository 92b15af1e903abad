#include "View/prologue_view.h"

#include "Controller/sound.h"
#include "Model/prologue_model.h"
#include "Module/display/display.h"
#include "Module/main_config/main_config.h"
#include "View/view_parts.h"

PrologueView& prologue_view() {
    static PrologueView* view = new PrologueView();
    return *view;
}

std::shared_ptr<eng::Group> PrologueView::create() {
    if (!group_.expired()) return nullptr;
    auto group = eng::Group::create();
    group->name = "prologue_view";
    auto background = newImage(group, "Images/story/bg.jpg");
    onTap(background, [this] { tap("popup", pages_.pageOnScreen() > 0 ? eng::Json(pages_.pageOnScreen()) : eng::Json()); });
    auto textLayer = eng::Group::create();
    group->insert(textLayer);
    auto next = centredImage(group, "Images/story/next.jpg", g::W / 2, g::H - 100);
    next->isVisible = false;
    onTap(next, [this] { tap("next"); });
    group_ = group;
    pages_.attach(textLayer, next, StoryPages::Placement::CentredVertically);
    pages_.reset();
    eng::timers().cancel(firstPage_);
    firstPage_ = eng::timers().performWithDelay(kFirstPageDelay, [this](const eng::TimerEvent&) {
        firstPage_ = {};
        moveStory();
    });
    return group;
}

void PrologueView::tap(const std::string& value, const eng::Json& params) { reportTap(*this, kTapEvent, value, params); }

void PrologueView::moveStory() {
    if (group_.expired()) return;
    if (!pages_.moveStory(prologue_model().data())) dispatchEvent(Event(kGotoStoryFinished));
}

void PrologueView::destroy() {
    eng::timers().cancel(firstPage_);
    firstPage_ = {};
    if (auto group = group_.lock()) group->removeSelf();
    group_.reset();
    pages_.reset();
}
