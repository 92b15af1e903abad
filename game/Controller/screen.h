#pragma once
// The story scene, the first scene after start-up: it routes a new player to the prologue, shows a
// newly reached chapter page by page, or passes straight on to the home screen. A chapter's end
// moves the story to the next phase (acted on once); after chapter 11 the credits card ends it.
//
// Parameters: none, or {id: the chapter (the current storyPhase), first: true}.
#include <memory>
#include <optional>

#include "Module/object/object.h"
#include "eng/json.h"
#include "eng/scenes.h"

class screen : public eng::Scene {
public:
    static constexpr const char* kName = "screen";

    ~screen() override;
    void show(eng::ScenePhase phase, const eng::SceneEvent& event) override;
    void hide(eng::ScenePhase phase, const eng::SceneEvent& event) override;

private:
    void route();
    void onPrologue(const Event& event);
    void onStory(const Event& event);
    void finishPrologue();
    void finishChapter();
    // Leaves for the home screen once the current event has been handled.
    void goHome(const eng::Json& params = nullptr);
    void stopListening();

    std::optional<int> id_;
    bool first_ = false;
    int prologuePage_ = 1;
    bool chapterEnded_ = false;
    bool leaving_ = false;
    Listener saveListener_, prologueListener_, storyListener_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

void registerScreenScene();
