#pragma once
// The start scene: shows the launch picture while the save files are read and the player is
// signed in, then opens the story scene.
#include <memory>

#include "Module/object/object.h"
#include "eng/json.h"
#include "eng/scenes.h"

class start : public eng::Scene {
public:
    static constexpr const char* kName = "start";
    // The story scene the boot moves on to.
    static constexpr const char* kNextScene = "screen";

    start();
    ~start() override;
    void show(eng::ScenePhase phase, const eng::SceneEvent& event) override;
    void hide(eng::ScenePhase phase, const eng::SceneEvent& event) override;

    // The story scene's parameters: {id, first} when a newly reached chapter waits, else null.
    static eng::Json storyParams();

private:
    void boot();
    void onInit(const Event& event);

    void moveOn(const eng::Json& params);

    Listener initListener_;
    bool movedOn_ = false;
    // Callbacks that may outlive the scene check this first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

void registerStartScene();
