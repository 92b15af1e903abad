/*
 * Shows the prologue by placing a background, a text layer and a next button, and leaves the
 * paging to StoryPages. Each moveStory call asks for one more page, and a refusal is announced as
 * the end of the story.
 */
#include "View/prologue_view.h"

#include "Controller/sound.h"
#include "Model/prologue_model.h"
#include "Module/display/display.h"
#include "Module/main_config/main_config.h"
#include "Module/object/app_object.h"
#include "View/view_parts.h"

PrologueView& prologue_view() { return AppObject<PrologueView>::get(); }

std::shared_ptr<eng::Group> PrologueView::create() {
    auto group = beginGroup("prologue_view");
    if (!group) return nullptr;
    auto background = newImage(group, "Images/story/bg.jpg");
    // The params are null while no page is on screen, so a listener must not expect a number.
    onTap(background, [this] { tap("popup", pages_.pageOnScreen() > 0 ? eng::Json(pages_.pageOnScreen()) : eng::Json()); });
    auto textLayer = eng::Group::create();
    group->insert(textLayer);
    auto next = centredImage(group, "Images/story/next.jpg", g::W / 2, StoryPages::kNextButtonY);
    next->isVisible = false;
    onTap(next, [this] { tap("next"); });
    pages_.attach(textLayer, next, StoryPages::Placement::CentredVertically);
    pages_.reset();
    life().after(kFirstPageDelay, [this] { moveStory(); });
    return group;
}

void PrologueView::tap(const std::string& value, const eng::Json& params) { reportTap(*this, kTapEvent, value, params); }

void PrologueView::moveStory() {
    // The view may have been removed by the time a delayed call arrives.
    if (!isShown()) return;
    if (!pages_.moveStory(prologue_model().data())) dispatchEvent(Event(kGotoStoryFinished));
}

void PrologueView::destroy() {
    removeGroup();
    // Clears the paging state, so the next create starts again from the first page.
    pages_.reset();
}
