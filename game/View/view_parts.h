#pragma once
// Small pieces every view of the game builds with: tap areas over painted buttons, backgrounds that
// swallow touches, tap handlers that play the push sound, and where screen-wide popups go.
#include <functional>
#include <memory>
#include <string>

#include "Module/object/object.h"
#include "eng/display_object.h"
#include "eng/input.h"

// The group a popup or a fade covers: the current scene's view (the stage when there is none).
std::shared_ptr<eng::Group> currentScreenGroup();
// A tap area: a rectangle filled (0, 0, 255) at opacity HitTestAlpha, hit-testable although
// invisible, carrying its value. Placed by its top-left corner.
std::shared_ptr<eng::RectShape> newTapArea(float left, float top, float width, float height, const std::string& value);
// Makes an object swallow every tap and touch that reaches it.
void swallowTouches(const std::shared_ptr<eng::DisplayObject>& object);
// Calls the handler on a tap of the object and reports the tap as handled.
eng::ListenerHandle onTap(const std::shared_ptr<eng::DisplayObject>& object, std::function<void()> handler);
// Puts a group above every scene and below the native dialogs (a page of the tutorial, a burst).
void insertOnTop(const std::shared_ptr<eng::Group>& group);
// A picture centred on a point.
std::shared_ptr<eng::DisplayObject> centredImage(const std::shared_ptr<eng::Group>& parent, const std::string& path,
                                                 float x, float y);
// Plays the push sound, then dispatches the view's tap event with value (and params when given).
void reportTap(EventObject& view, const char* eventName, const std::string& value, const eng::Json& params = nullptr);
