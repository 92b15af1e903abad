/*
 * Shows one painted page at a time above the current screen, each described by a small record with
 * its picture number, position, tap handling and reported value. The four public calls all end in
 * show, which builds the page from scratch and gives up when beginGroup returns no group. Moving
 * from one page to the next therefore takes a hideTutorial call in between.
 */
#include "View/tutorial_view.h"

#include "Module/library/library.h"
#include "Module/library/tween.h"
#include "Module/main_config/main_config.h"
#include "Module/object/app_object.h"
#include "View/view_parts.h"
#include "eng/image_object.h"
#include "eng/input.h"
#include "eng/transition.h"

TutorialView& tutorial_view() { return AppObject<TutorialView>::get(); }

void TutorialView::showTutorialCharge() { show({1, -100, -350, true, "tutorial1"}); }
// The null value is allowed only together with catchesTaps false: show turns the value into a
// string for the listener only on pages that catch taps.
void TutorialView::showTutorialChargePage1() { show({2, 0, -270, false, nullptr}); }
void TutorialView::showTutorialChargePage2() { show({3, -100, -350, true, "tutorial3"}); }
void TutorialView::showTutorialGrowth() { show({4, -100, -350, true, "tutorial4"}); }

void TutorialView::show(const Page& page) {
    auto group = beginGroup("tutorial_view");
    if (!group) return;

    auto veil = eng::RectShape::create(0, 0, g::W, g::H - kUndimmedBottom);
    veil->fill = {0, 0, 0, 255};
    // On a page that lets touches through, the veil is fully transparent and gets no listeners.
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
    // Positions count from the middle of the screen's bottom edge, so a page keeps its distance
    // from the footer on taller screens. On 640 x 1136, page 1 is centred at (220, 786).
    pictureGroup->x = g::W / 2 + page.centreX;
    pictureGroup->y = g::H + page.centreY;
    pictureGroup->xScale = pictureGroup->yScale = 0.2f;
    group->insert(pictureGroup);
    auto pop = tween({{eng::Prop::XScale, 1}, {eng::Prop::YScale, 1}}, kPopTime, eng::Easing::OutBack);
    // hideTutorial finds the animation by this tag.
    pop.tag = kTag;
    life().to(pictureGroup, pop);

    // The whole screen reports a tap; page 2's area takes no part in hit testing at all.
    auto area = newTapArea(0, 0, g::W, g::H, page.value ? page.value : "");
    area->isHitTestable = page.catchesTaps;
    area->isVisible = page.catchesTaps;
    if (page.catchesTaps) {
        const std::string value = page.value;
        onTap(area, [this, value] { dispatchEvent(Event(kTapEvent, {{"value", value}})); });
        eng::input().addTouchListener(area, returnTrue<eng::TouchEvent>);
    }
    group->insert(area);

    insertOnTop(group);
}

void TutorialView::hideTutorial() {
    // The pop is cancelled before the group goes, so it does not keep running on a removed
    // picture.
    eng::transitions().cancelTag(kTag);
    removeGroup();
}
