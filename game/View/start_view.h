#pragma once
// The launch picture over a black screen, shown while the game boots.
#include <memory>

#include "Module/object/scene_base.h"
#include "eng/display_object.h"

class StartView : public ViewBase {
public:
    static constexpr const char* kTallImage = "Default-568h@2x.png";
    static constexpr const char* kImage = "Default@2x.png";

    // Builds the group when it is not shown yet and returns it for the scene to insert; nothing
    // otherwise.
    std::shared_ptr<eng::Group> create();
    // Fades the group out over 200 ms, then removes it.
    void destroy();
};

StartView& start_view();
