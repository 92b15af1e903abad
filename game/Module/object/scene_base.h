#pragma once
// The bases every scene controller and every view of the game is built on.
//
// A scene controller derives from SceneBase and writes the hooks it needs (willShow, didShow,
// willHide, didHide, destroyed). What it registers while on screen goes through onScreen(): those
// listeners, timers, transitions and delayed calls end by themselves right after willHide. What must
// last as long as the scene goes through life(), which ends when the scene is destroyed.
//
// A view derives from ViewBase: an event object whose display group lives in the tree (the scene's
// view owns it) and which the view only references weakly. Its own callbacks go through life(),
// which ends when the view is destroyed.
#include <memory>
#include <string>

#include "Module/object/lifetime.h"
#include "Module/object/object.h"
#include "eng/display_object.h"
#include "eng/scenes.h"

class SceneBase : public eng::Scene {
public:
    ~SceneBase() override;

    void show(eng::ScenePhase phase, const eng::SceneEvent& event) final;
    void hide(eng::ScenePhase phase, const eng::SceneEvent& event) final;
    void destroy(const eng::SceneEvent& event) final;

protected:
    virtual void willShow(const eng::SceneEvent&) {}
    virtual void didShow(const eng::SceneEvent&) {}
    virtual void willHide(const eng::SceneEvent&) {}
    virtual void didHide(const eng::SceneEvent&) {}
    virtual void destroyed(const eng::SceneEvent&) {}

    // Registrations of the time on screen: ended right after willHide.
    Lifetime& onScreen() { return onScreen_; }
    // Registrations of the scene's whole life: ended when it is destroyed.
    Lifetime& life() { return life_; }

private:
    Lifetime onScreen_;
    Lifetime life_;
};

class ViewBase : public EventObject {
public:
    // The view's group while it is shown; nothing before create, after destroy, or once the tree
    // dropped it.
    std::shared_ptr<eng::Group> group() const;
    bool isShown() const { return group() != nullptr; }

protected:
    // For create(): a new, named group that the view now shows, or nothing when one is shown already.
    // The caller inserts it into the tree, which owns it.
    std::shared_ptr<eng::Group> beginGroup(const std::string& name);
    // For destroy(): ends the view's callbacks and removes its group at once.
    void removeGroup();
    // For destroy(): ends the view's callbacks, fades the group out, then removes it. The view
    // counts as not shown from this call on.
    void fadeOutGroup(int64_t timeMs);

    // The view's timers, transitions and subscriptions: ended by removeGroup / fadeOutGroup.
    Lifetime& life() { return life_; }

private:
    std::weak_ptr<eng::Group> group_;
    Lifetime life_;
    // A fade started by fadeOutGroup outlives the view's own callbacks.
    Lifetime fading_;
};
