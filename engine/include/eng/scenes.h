#pragma once
// Named scenes, scene changes with a transition, one overlay above the current scene.
//
// Lifecycle of a scene: create (once, until it is discarded) → show(Will) → show(Did) … hide(Will) →
// hide(Did) → destroy (when discarded). A change runs: the new scene's create if needed, the old
// scene's hide(Will), the new scene's show(Will), the transition, the old scene's hide(Did), the new
// scene's show(Did). The old scene stays cached (hidden) until removeAll() or removeScene().
// An overlay is shown above the current scene, which gets overlayBegan / overlayEnded;
// hiding the overlay discards it (its destroy runs).
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "eng/display_object.h"
#include "eng/json.h"

namespace eng {

enum class ScenePhase { Will, Did };

struct SceneEvent {
    std::string sceneName;    // the scene receiving the event
    Json params;              // handed over by gotoScene / showOverlay (null when none)
    std::string overlayName;  // for overlayBegan / overlayEnded
    bool isModal = false;
};

class Scene {
public:
    virtual ~Scene() = default;
    virtual void create(const SceneEvent&) {}
    virtual void show(ScenePhase, const SceneEvent&) {}
    virtual void hide(ScenePhase, const SceneEvent&) {}
    virtual void destroy(const SceneEvent&) {}
    virtual void overlayBegan(const SceneEvent&) {}
    virtual void overlayEnded(const SceneEvent&) {}

    // The scene's display group, made before create; the scene puts its objects in it.
    const std::shared_ptr<Group>& view() const { return view_; }
    const std::string& name() const { return name_; }

private:
    friend class Scenes;
    std::shared_ptr<Group> view_;
    std::string name_;
};

enum class SceneEffect {
    None, Fade, CrossFade,
    SlideLeft, SlideRight, SlideUp, SlideDown,      // both scenes move
    FromLeft, FromRight, FromTop, FromBottom,       // the new scene moves in over the old one
};
bool sceneEffectFromName(const std::string& name, SceneEffect& out);

struct SceneTransition {
    SceneEffect effect = SceneEffect::None;
    int64_t timeMs = 0;
};

class Scenes {
public:
    static Scenes& instance();
    using Factory = std::function<std::unique_ptr<Scene>()>;

    void registerScene(const std::string& name, Factory factory);
    bool isRegistered(const std::string& name) const;

    // Goes to a registered scene; false (and a log line) when the name is unknown. Asked for from
    // inside another change (a scene's create or will-show), it runs once that change is done.
    bool gotoScene(const std::string& name, Json params = nullptr, SceneTransition transition = {});
    bool showOverlay(const std::string& name, Json params = nullptr, SceneTransition transition = {},
                     bool isModal = false);
    void hideOverlay(SceneTransition transition = {});

    // Discards every cached scene except the current one, the one a change is bringing on screen
    // and a shown overlay: their destroy runs.
    void removeAll();
    void removeScene(const std::string& name);

    std::string currentName() const { return current_; }
    std::string overlayName() const { return overlay_; }
    std::string getPrevious() const { return previous_; }
    Scene* currentScene() const;
    Scene* find(const std::string& name) const;
    bool isTransitioning() const { return transitioning_; }

    // The group the scene views live in (the bottom of the stage).
    std::shared_ptr<Group> layer();

    // Discards everything, registrations included (tests).
    void resetForTesting();

private:
    bool changeScene(const std::string& name, Json params, SceneTransition transition);
    std::shared_ptr<Scene> obtain(const std::string& name, const Json& params);
    void discard(const std::string& name);
    void finishTransition();
    void runTransition(SceneTransition transition, const std::shared_ptr<Group>& outgoing,
                       const std::shared_ptr<Group>& incoming, std::function<void()> done);

    std::map<std::string, Factory> factories_;
    std::map<std::string, std::shared_ptr<Scene>> cache_;
    std::string current_, previous_, overlay_;
    std::shared_ptr<Group> layer_;
    std::shared_ptr<DisplayObject> modalBlocker_, transitionBlocker_;
    bool transitioning_ = false;
    std::function<void()> pendingDone_;
    struct PendingChange {
        std::string name;
        Json params;
        SceneTransition transition;
    };
    bool changing_ = false;
    std::string arriving_;  // the scene a change under way is bringing on screen
    std::optional<PendingChange> pendingChange_;
};

inline Scenes& scenes() { return Scenes::instance(); }

} // namespace eng
