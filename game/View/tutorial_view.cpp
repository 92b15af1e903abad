#include "View/tutorial_view.h"

#include "Module/library/library.h"
#include "Module/library/tween.h"
#include "Module/main_config/main_config.h"
#include "eng/image_object.h"
#include "eng/input.h"
#include "eng/native_ui.h"
#include "eng/transition.h"

namespace {
// Above every scene, below the native dialogs.
void insertBelowDialogs(const std::shared_ptr<eng::Group>& page) {
    auto stage = eng::stage();
    auto dialogs = eng::nativeUi().topLayer();
    const size_t at = stage->indexOf(dialogs.get());
    if (at < stage->numChildren())
        stage->insert(at, page);
    else
        stage->insert(page);
}
}  // namespace

TutorialView& tutorial_view() {
    static TutorialView* view = new TutorialView();
    return *view;
}

void TutorialView::showTutorialCharge() { show({1, -100, -350, true, "tutorial1"}); }
void TutorialView::showTutorialChargePage1() { show({2, 0, -270, false, nullptr}); }
void TutorialView::showTutorialChargePage2() { show({3, -100, -350, true, "tutorial3"}); }
void TutorialView::showTutorialGrowth() { show({4, -100, -350, true, "tutorial4"}); }

void TutorialView::show(const Page& page) {
    if (isShown()) return;
    auto group = eng::Group::create();
    group->name = "tutorial_view";

    auto veil = eng::RectShape::create(0, 0, g::W, g::H - kUndimmedBottom);
    veil->fill = {0, 0, 0, 255};
    veil->alpha = page.catchesTaps ? kVeilAlpha : 0;
    if (page.catchesTaps) {
        eng::input().addTapListener(veil, returnTrue<eng::TapEvent>);
        eng::input().addTouchListener(veil, returnTrue<eng::TouchEvent>);
    }
    group->insert(veil);

    // The picture grows out of its centre.
    auto pictureGroup = eng::Group::create();
    auto picture = eng::ImageObject::create("Images/tutorial/" + std::to_string(page.number) + ".png");
    picture->setAnchor(0.5f, 0.5f);
    pictureGroup->insert(picture);
    pictureGroup->x = g::W / 2 + page.centreX;
    pictureGroup->y = g::H + page.centreY;
    pictureGroup->xScale = pictureGroup->yScale = 0.2f;
    group->insert(pictureGroup);
    auto pop = tween({{eng::Prop::XScale, 1}, {eng::Prop::YScale, 1}}, kPopTime, eng::Easing::OutBack);
    pop.tag = kTag;
    eng::transitions().to(pictureGroup, pop);

    // The whole screen reports a tap; page 2's area takes no part in hit testing at all.
    auto area = eng::RectShape::create(0, 0, g::W, g::H);
    area->fill = {0, 0, 255, 255};
    area->alpha = g::HitTestAlha;
    area->isHitTestable = page.catchesTaps;
    area->isVisible = page.catchesTaps;
    if (page.catchesTaps) {
        area->userData["value"] = page.value;
        const std::string value = page.value;
        eng::input().addTapListener(area, [this, value](const eng::TapEvent&) {
            dispatchEvent(Event(kTapEvent, {{"value", value}}));
            return true;
        });
        eng::input().addTouchListener(area, returnTrue<eng::TouchEvent>);
    }
    group->insert(area);

    insertBelowDialogs(group);
    tutorialGroup_ = group;
}

void TutorialView::hideTutorial() {
    eng::transitions().cancelTag(kTag);
    if (auto group = tutorialGroup_.lock()) group->removeSelf();
    tutorialGroup_.reset();
}
