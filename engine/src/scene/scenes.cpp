/*
 * Keeps named scenes, built on demand by registered factories and cached, and moves the player
 * between them. gotoScene guards a change and changeScene carries it out: any overlay is hidden,
 * the new scene is obtained, both scenes get their Will events, and runTransition either ends at
 * once or animates and leaves the Did events to finishTransition. showOverlay and hideOverlay put
 * one more scene over the current one along the same path. The views share one layer group on the
 * stage. pendingDone_ holds a single ending, so a new step calls finishTransition first.
 */
#include "eng/scenes.h"

#include "eng/app.h"
#include "eng/input.h"
#include "eng/log.h"
#include "eng/transition.h"
#include "graphics/image_cache.h"

namespace eng {

namespace {
const char* const kSceneTag = "eng.scenes";

struct EffectName {
    const char* name;
    SceneEffect effect;
};
// Names are matched exactly, case included: "crossFade" is found, "crossfade" is not.
constexpr EffectName kEffectNames[] = {
    {"none", SceneEffect::None},           {"fade", SceneEffect::Fade},
    {"crossFade", SceneEffect::CrossFade}, {"slideLeft", SceneEffect::SlideLeft},
    {"slideRight", SceneEffect::SlideRight}, {"slideUp", SceneEffect::SlideUp},
    {"slideDown", SceneEffect::SlideDown}, {"fromLeft", SceneEffect::FromLeft},
    {"fromRight", SceneEffect::FromRight}, {"fromTop", SceneEffect::FromTop},
    {"fromBottom", SceneEffect::FromBottom},
};

// A full-screen, invisible rectangle that takes every touch and tap.
std::shared_ptr<DisplayObject> makeBlocker(const std::string& name) {
    const AppConfig& config = app().config();
    // Generous margins so the letterbox bands of a tall or wide window are covered too.
    auto rect = RectShape::create(-config.contentWidth, -config.contentHeight, config.contentWidth * 3,
                                  config.contentHeight * 3);
    // Not drawn, yet isHitTestable keeps it taking input.
    rect->isVisible = false;
    rect->isHitTestable = true;
    rect->name = name;
    // Returning true marks the event as handled, so it goes no further than the blocker.
    input().addTouchListener(rect, [](const TouchEvent&) { return true; });
    input().addTapListener(rect, [](const TapEvent&) { return true; });
    return rect;
}

// Undoes whatever an effect left behind, since a transition can be cut short at any point: a slide
// stopped halfway would leave the cached view out of place the next time it is shown.
void resetPlacement(const std::shared_ptr<Group>& view) {
    if (!view) return;
    view->x = 0;
    view->y = 0;
    view->alpha = 1;
}
} // namespace

// An unknown name returns false and leaves out untouched.
bool sceneEffectFromName(const std::string& name, SceneEffect& out) {
    for (const auto& e : kEffectNames)
        if (name == e.name) {
            out = e.effect;
            return true;
        }
    return false;
}

Scenes& Scenes::instance() {
    // Never destroyed: other singletons may still call it while the program exits.
    static Scenes* scenes = new Scenes;
    return *scenes;
}

// Registering a name again replaces its factory, but a scene already in the cache stays until it
// is discarded.
void Scenes::registerScene(const std::string& name, Factory factory) { factories_[name] = std::move(factory); }

bool Scenes::isRegistered(const std::string& name) const { return factories_.count(name) > 0; }

std::shared_ptr<Group> Scenes::layer() {
    if (!layer_) {
        layer_ = Group::create();
        layer_->name = "scenes";
    }
    // Checked on each call, so a layer that was taken off the stage goes back in at index 0.
    if (layer_->parent() != stage()) stage()->insert(0, layer_);
    return layer_;
}

Scene* Scenes::currentScene() const { return find(current_); }

// Looks only among built scenes: a registered name whose scene was not built yet, or was
// discarded, gives null. The cache keeps ownership, so do not hold the pointer past a discard.
Scene* Scenes::find(const std::string& name) const {
    auto it = cache_.find(name);
    return it == cache_.end() ? nullptr : it->second.get();
}

// A cached scene is reused without a second create, so new params reach it only through its show
// events. Callers check isRegistered first, because factories_[name] would add an empty entry for
// an unknown name.
std::shared_ptr<Scene> Scenes::obtain(const std::string& name, const Json& params) {
    if (auto it = cache_.find(name); it != cache_.end()) {
        layer()->insert(it->second->view_);
        it->second->view_->isVisible = true;
        return it->second;
    }
    std::shared_ptr<Scene> scene = factories_[name]();
    if (!scene) {
        logWarning("scene \"" + name + "\": its factory made nothing");
        return nullptr;
    }
    scene->name_ = name;
    scene->view_ = Group::create();
    scene->view_->name = "scene:" + name;
    layer()->insert(scene->view_);
    // Cached with its name and view set before create runs, so code in create can already find the
    // scene and fill its view.
    cache_[name] = scene;
    scene->create(SceneEvent{name, params, {}, false});
    return scene;
}

void Scenes::discard(const std::string& name) {
    auto it = cache_.find(name);
    if (it == cache_.end()) return;
    std::shared_ptr<Scene> scene = it->second;  // alive through its destroy
    // Out of the cache before destroy, so a lookup made during destroy no longer finds it. The
    // view is removed last and is still there for destroy to use.
    cache_.erase(it);
    scene->destroy(SceneEvent{name, nullptr, {}, false});
    if (scene->view_) scene->view_->removeSelf();
}

void Scenes::runTransition(SceneTransition transition, const std::shared_ptr<Group>& outgoing,
                           const std::shared_ptr<Group>& incoming, std::function<void()> done) {
    // With nothing to animate, the ending runs before this returns, and no blocker is made.
    if (transition.effect == SceneEffect::None || transition.timeMs <= 0) {
        done();
        return;
    }
    transitioning_ = true;
    pendingDone_ = std::move(done);
    transitionBlocker_ = makeBlocker("scene-transition-blocker");
    // Added after the views so that it lies over both and takes input until finishTransition
    // removes it.
    layer()->insert(transitionBlocker_);

    const float w = app().config().contentWidth, h = app().config().contentHeight;
    const int64_t t = transition.timeMs;
    auto animate = [&](const std::shared_ptr<Group>& view, Prop prop, float from, float to, int64_t time,
                       int64_t delay) {
        // Either side may be missing: a first scene or an arriving overlay has no outgoing view, a
        // leaving overlay no incoming one.
        if (!view) return;
        // The start value is set at once, not when the delay ends, so the incoming view of a fade
        // waits its turn at alpha 0.
        view->set(prop, from);
        transitions().to(view, TransitionParams{{{prop, to}}, time, delay, Easing::Linear, kSceneTag, {}, {}, {}});
    };
    switch (transition.effect) {
    case SceneEffect::Fade:
        animate(outgoing, Prop::Alpha, 1, 0, t / 2, 0);
        // The second half takes the remainder: with t = 501 the old view fades for 250 ms and the
        // new one for the next 251, ending at 501.
        animate(incoming, Prop::Alpha, 0, 1, t - t / 2, t / 2);
        break;
    case SceneEffect::CrossFade:
        animate(outgoing, Prop::Alpha, 1, 0, t, 0);
        animate(incoming, Prop::Alpha, 0, 1, t, 0);
        break;
    case SceneEffect::SlideLeft:
        // With w = 320 the old view goes from 0 to -320 while the new one comes from 320 to 0;
        // equal times and linear easing keep their edges together.
        animate(outgoing, Prop::X, 0, -w, t, 0);
        animate(incoming, Prop::X, w, 0, t, 0);
        break;
    case SceneEffect::SlideRight:
        animate(outgoing, Prop::X, 0, w, t, 0);
        animate(incoming, Prop::X, -w, 0, t, 0);
        break;
    case SceneEffect::SlideUp:
        animate(outgoing, Prop::Y, 0, -h, t, 0);
        animate(incoming, Prop::Y, h, 0, t, 0);
        break;
    case SceneEffect::SlideDown:
        animate(outgoing, Prop::Y, 0, h, t, 0);
        animate(incoming, Prop::Y, -h, 0, t, 0);
        break;
    // The From effects move only the incoming view; an outgoing one stays in place until the
    // ending hides it.
    case SceneEffect::FromLeft: animate(incoming, Prop::X, -w, 0, t, 0); break;
    case SceneEffect::FromRight: animate(incoming, Prop::X, w, 0, t, 0); break;
    case SceneEffect::FromTop: animate(incoming, Prop::Y, -h, 0, t, 0); break;
    case SceneEffect::FromBottom: animate(incoming, Prop::Y, h, 0, t, 0); break;
    case SceneEffect::None: break;
    }
    // The end of the whole change, on the frame its time is over.
    transitions().to(layer(), TransitionParams{{}, t, 0, Easing::Linear, kSceneTag, {}, [this] { finishTransition(); }, {}});
}

void Scenes::finishTransition() {
    // Clearing the flag before the ending runs makes a nested call return here, so an ending runs
    // only once.
    if (!transitioning_) return;
    transitioning_ = false;
    transitions().cancelTag(kSceneTag);
    if (transitionBlocker_) transitionBlocker_->removeSelf();
    transitionBlocker_.reset();
    // Moved out first, because the ending calls scene code that may start another transition and
    // store its own pendingDone_.
    auto done = std::move(pendingDone_);
    pendingDone_ = nullptr;
    if (done) done();
}

bool Scenes::gotoScene(const std::string& name, Json params, SceneTransition transition) {
    if (!isRegistered(name)) {
        logWarning("gotoScene: no scene is registered as \"" + name + "\"");
        return false;
    }
    if (changing_) {
        // Asked from inside a change (a scene's create or will-show): the change under way finishes
        // first, so no scene is torn down while its own step is still running. The last request wins.
        pendingChange_ = PendingChange{name, std::move(params), transition};
        return true;
    }
    changing_ = true;
    // current_ changes only after create and the Will events, so until then arriving_ keeps
    // removeScene and removeAll from discarding the new scene.
    arriving_ = name;
    bool changed = changeScene(name, std::move(params), transition);
    changing_ = false;
    arriving_.clear();
    // Handled after changing_ is cleared, or the request would just be queued again. The result
    // returned is then that of the last change.
    if (pendingChange_) {
        PendingChange next = std::move(*pendingChange_);
        pendingChange_.reset();
        return gotoScene(next.name, std::move(next.params), next.transition);
    }
    return changed;
}

bool Scenes::changeScene(const std::string& name, Json params, SceneTransition transition) {
    // A transition still running ends now, so its Did events come before the Will events of this
    // change.
    finishTransition();
    if (!overlay_.empty()) hideOverlay();

    std::shared_ptr<Scene> old;
    if (auto it = cache_.find(current_); it != cache_.end()) old = it->second;
    if (old && name == current_) {
        // Going to the scene on screen reloads it: it leaves, is discarded and is built afresh.
        old->hide(ScenePhase::Will, SceneEvent{name, nullptr, {}, false});
        old->view_->isVisible = false;
        old->hide(ScenePhase::Did, SceneEvent{name, nullptr, {}, false});
        // Cleared so that a reloaded scene does not become its own previous_.
        current_.clear();
        discard(name);
        old.reset();
    }

    // Built before the old scene hears of the change, so when a different scene's factory makes
    // nothing, the old one stays current.
    std::shared_ptr<Scene> scene = obtain(name, params);
    if (!scene) return false;
    SceneEvent incomingEvent{name, params, {}, false};
    if (old) old->hide(ScenePhase::Will, SceneEvent{old->name_, nullptr, {}, false});
    scene->show(ScenePhase::Will, incomingEvent);
    if (!current_.empty()) previous_ = current_;
    current_ = name;

    std::shared_ptr<Group> outgoing = old ? old->view_ : nullptr;
    std::shared_ptr<Group> incoming = scene->view_;
    // The captured pointers keep both scenes alive until the ending, even if one is discarded
    // meanwhile. The old scene is hidden but stays cached, so returning to it skips create.
    runTransition(transition, outgoing, incoming, [old, scene, outgoing, incoming, incomingEvent] {
        resetPlacement(incoming);
        if (outgoing) {
            outgoing->isVisible = false;
            resetPlacement(outgoing);
        }
        if (old) old->hide(ScenePhase::Did, SceneEvent{old->name_, nullptr, {}, false});
        scene->show(ScenePhase::Did, incomingEvent);
    });
    return true;
}

bool Scenes::showOverlay(const std::string& name, Json params, SceneTransition transition, bool isModal) {
    if (!isRegistered(name)) {
        logWarning("showOverlay: no scene is registered as \"" + name + "\"");
        return false;
    }
    if (name == current_) {
        logWarning("showOverlay: \"" + name + "\" is the current scene");
        return false;
    }
    finishTransition();
    if (!overlay_.empty()) hideOverlay();

    if (isModal) {
        // Goes in before obtain adds the overlay's view, so it lies between the scene below and
        // the overlay, which still gets input.
        modalBlocker_ = makeBlocker("overlay-modal-blocker");
        layer()->insert(modalBlocker_);
    }
    std::shared_ptr<Scene> scene = obtain(name, params);
    if (!scene) {
        if (modalBlocker_) modalBlocker_->removeSelf();
        modalBlocker_.reset();
        return false;
    }
    overlay_ = name;
    SceneEvent event{name, params, {}, isModal};
    scene->show(ScenePhase::Will, event);
    if (auto parent = cache_.find(current_); parent != cache_.end())
        parent->second->overlayBegan(SceneEvent{current_, params, name, isModal});
    std::shared_ptr<Group> incoming = scene->view_;
    runTransition(transition, nullptr, incoming, [scene, incoming, event] {
        resetPlacement(incoming);
        scene->show(ScenePhase::Did, event);
    });
    return true;
}

void Scenes::hideOverlay(SceneTransition transition) {
    if (overlay_.empty()) return;
    finishTransition();
    if (overlay_.empty()) return;  // the finished transition may have hidden it already
    std::string name = overlay_;
    std::shared_ptr<Scene> scene = cache_[name];
    // Read now, because the ending removes the blocker before it tells the parent scene.
    bool isModal = modalBlocker_ != nullptr;
    scene->hide(ScenePhase::Will, SceneEvent{name, nullptr, {}, isModal});
    // An overlay that goes out is the "old" scene of the effect (a fade fades it out).
    std::shared_ptr<Group> outgoing = scene->view_;
    runTransition(transition, outgoing, nullptr, [this, scene, name, outgoing, isModal] {
        outgoing->isVisible = false;
        resetPlacement(outgoing);
        scene->hide(ScenePhase::Did, SceneEvent{name, nullptr, {}, isModal});
        if (overlay_ == name) overlay_.clear();
        if (modalBlocker_) modalBlocker_->removeSelf();
        modalBlocker_.reset();
        if (auto parent = cache_.find(current_); parent != cache_.end())
            parent->second->overlayEnded(SceneEvent{current_, nullptr, name, isModal});
        // Unlike a scene left through gotoScene, an overlay is not kept and is built afresh next
        // time. Discarding last leaves it cached while the parent handles overlayEnded.
        discard(name);
    });
}

void Scenes::removeAll() {
    // Names are gathered first, since discard erases from the map being walked.
    std::vector<std::string> names;
    for (const auto& [name, scene] : cache_)
        if (name != current_ && name != overlay_ && name != arriving_) names.push_back(name);
    for (const auto& name : names) discard(name);
    // The pictures only the discarded scenes showed are decoded again when a scene needs them.
    detail::trimImageCache();
}

void Scenes::removeScene(const std::string& name) {
    if (name == current_ || name == overlay_ || name == arriving_) {
        logWarning("removeScene: \"" + name + "\" is on screen and stays");
        return;
    }
    discard(name);
}

// Runs a pending ending, then drops the cached scenes by removing their views, without sending
// them destroy.
void Scenes::resetForTesting() {
    finishTransition();
    auto cache = std::move(cache_);
    cache_.clear();
    for (auto& [name, scene] : cache)
        if (scene->view_) scene->view_->removeSelf();
    factories_.clear();
    current_.clear();
    previous_.clear();
    overlay_.clear();
    if (modalBlocker_) modalBlocker_->removeSelf();
    modalBlocker_.reset();
}

} // namespace eng
