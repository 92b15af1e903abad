#pragma once
// The start scene: shows the launch picture while the save files are read and the player is
// signed in, then opens the story scene.
#include "Module/object/scene_base.h"
#include "eng/json.h"

class start : public SceneBase {
public:
    static constexpr const char* kName = "start";
    // The story scene the boot moves on to.
    static constexpr const char* kNextScene = "screen";

    // The story scene's parameters: {id, first} when a newly reached chapter waits, else null.
    static eng::Json storyParams();

private:
    void willShow(const eng::SceneEvent& event) override;
    void willHide(const eng::SceneEvent& event) override;
    void boot();
    void onInit();
    void moveOn(const eng::Json& params);

    bool movedOn_ = false;
};

void registerStartScene();
