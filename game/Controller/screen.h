#pragma once
// The story scene, the first scene after start-up: it routes a new player to the prologue, shows a
// newly reached chapter page by page, or passes straight on to the home screen. A chapter's end
// moves the story to the next phase (acted on once); after chapter 11 the credits card ends it.
//
// Parameters: none, or {id: the chapter (the current storyPhase), first: true}.
#include <memory>
#include <optional>

#include "Module/object/scene_base.h"
#include "eng/json.h"

class screen : public SceneBase {
public:
    static constexpr const char* kName = "screen";

private:
    void willShow(const eng::SceneEvent& event) override;
    void didShow(const eng::SceneEvent& event) override;
    void willHide(const eng::SceneEvent& event) override;
    void route();
    void onPrologue(const Event& event);
    void onStory(const Event& event);
    void finishPrologue();
    void finishChapter();
    // Leaves for the home screen once the current event has been handled.
    void goHome(const eng::Json& params = nullptr);

    std::optional<int> id_;
    bool first_ = false;
    int prologuePage_ = 1;
    bool chapterEnded_ = false;
    bool leaving_ = false;
};

void registerScreenScene();
