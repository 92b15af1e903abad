#pragma once
// The start scene: shows the launch picture while the save files are read and the player is
// signed in, then opens the story scene.
#include "Module/object/object.h"
#include "eng/json.h"
#include "eng/scenes.h"

class start : public eng::Scene {
public:
    static constexpr const char* kName = "start";
    // The story scene the boot moves on to.
    static constexpr const char* kNextScene = "screen";

    start();
    void show(eng::ScenePhase phase, const eng::SceneEvent& event) override;
    void hide(eng::ScenePhase phase, const eng::SceneEvent& event) override;

    // The story scene's parameters: {id, first} when a newly reached chapter waits, else null.
    static eng::Json storyParams();

private:
    void boot();
    void onInit(const Event& event);

    Listener initListener_;
    bool movedOn_ = false;
};

void registerStartScene();
