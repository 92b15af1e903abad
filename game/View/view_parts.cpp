/*
 * Small helpers shared by views: finding the group of the current screen, stacking an overlay,
 * making hit areas and reporting taps. They keep no state of their own and work on the objects
 * passed in, or on the scene and stage as they are at the time of the call.
 */
#include "View/view_parts.h"

#include "Controller/sound.h"
#include "Module/display/display.h"
#include "Module/library/library.h"
#include "Module/main_config/main_config.h"
#include "eng/native_ui.h"
#include "eng/scenes.h"

// Falls back to the stage when there is no current scene or the scene has no view.
std::shared_ptr<eng::Group> currentScreenGroup() {
    if (eng::Scene* scene = eng::scenes().currentScene())
        if (scene->view()) return scene->view();
    return eng::stage();
}

void insertOnTop(const std::shared_ptr<eng::Group>& group) {
    auto stage = eng::stage();
    // Inserting at the native layer's own index puts the group directly beneath it: with that
    // layer at index 3, the group takes 3 and the layer moves to 4. If the index is not that of a
    // child, the group is appended.
    const size_t at = stage->indexOf(eng::nativeUi().topLayer().get());
    if (at < stage->numChildren())
        stage->insert(at, group);
    else
        stage->insert(group);
}

std::shared_ptr<eng::RectShape> newTapArea(float left, float top, float width, float height, const std::string& value) {
    auto area = eng::RectShape::create(left, top, width, height);
    area->fill = {0, 0, 255, 255};
    area->alpha = g::HitTestAlpha;
    area->isHitTestable = true;
    area->userData["value"] = value;
    area->name = value;
    return area;
}

void swallowTouches(const std::shared_ptr<eng::DisplayObject>& object) {
    eng::input().addTapListener(object, returnTrue<eng::TapEvent>);
    eng::input().addTouchListener(object, returnTrue<eng::TouchEvent>);
}

// The handler has no say in whether the tap goes further: the listener returns true after every
// call.
eng::ListenerHandle onTap(const std::shared_ptr<eng::DisplayObject>& object, std::function<void()> handler) {
    return eng::input().addTapListener(object, [handler = std::move(handler)](const eng::TapEvent&) {
        handler();
        return true;
    });
}

std::shared_ptr<eng::DisplayObject> centredImage(const std::shared_ptr<eng::Group>& parent, const std::string& path,
                                                 float x, float y) {
    auto image = newImage(parent, path);
    // With the anchor in the middle, x and y give the image's centre whatever its size.
    image->setAnchor(0.5f, 0.5f);
    image->x = x;
    image->y = y;
    return image;
}

// The params field is left out when params is null, so a listener has to check that it is there
// before reading it.
void reportTap(EventObject& view, const char* eventName, const std::string& value, const eng::Json& params) {
    sound().play(sound().push);
    eng::Json fields = {{"value", value}};
    if (!params.is_null()) fields["params"] = params;
    view.dispatchEvent(Event(eventName, fields));
}
