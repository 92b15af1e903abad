/*
 * Builds the boot screen as a single group, with the launch picture above a black shape that takes
 * the input, and fades it out when told to. create passes on a null group from beginGroup without
 * building anything.
 */
#include "View/start_view.h"

#include "Module/library/library.h"
#include "Module/main_config/main_config.h"
#include "Module/object/app_object.h"
#include "config.h"
#include "eng/device.h"
#include "eng/image_object.h"
#include "eng/input.h"

StartView& start_view() { return AppObject<StartView>::get(); }

std::shared_ptr<eng::Group> StartView::create() {
    auto group = beginGroup("start_view");
    if (!group) return nullptr;

    // Black, and it swallows every tap and touch while the game boots.
    auto background = eng::RectShape::create(0, 0, g::W, g::H);
    background->fill = {0, 0, 0, 255};
    eng::input().addTapListener(background, returnTrue<eng::TapEvent>);
    eng::input().addTouchListener(background, returnTrue<eng::TouchEvent>);
    group->insert(background);

    // A screen exactly as high as config::contentHeight already gets the tall picture.
    const char* picture = g::H >= config::contentHeight ? kTallImage : kImage;
    // Only Android offsets the picture by g::SH; on other platforms it starts at 0.
    const bool android = eng::device().platformName() == "Android";
    group->insert(eng::ImageObject::create(picture, eng::Folder::Resource, 0, android ? g::SH : 0));
    return group;
}

void StartView::destroy() { fadeOutGroup(200); }
