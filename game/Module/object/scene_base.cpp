/*
 * Ties scene phases and view groups to Lifetime objects, so that what they start ends at a known
 * point. A scene's onScreen_ is cancelled at each hide, its life_ only at the end; a view adds
 * fading_ for a fade that outlasts its other work.
 */
#include "Module/object/scene_base.h"

#include "Module/library/tween.h"

SceneBase::~SceneBase() {
    onScreen_.cancelAll();
    life_.cancelAll();
}

void SceneBase::show(eng::ScenePhase phase, const eng::SceneEvent& event) {
    if (phase == eng::ScenePhase::Will)
        willShow(event);
    else
        didShow(event);
}

void SceneBase::hide(eng::ScenePhase phase, const eng::SceneEvent& event) {
    if (phase == eng::ScenePhase::Will) {
        willHide(event);
        // Comes after willHide, so anything that hook starts through onScreen_ is stopped too.
        onScreen_.cancelAll();
    } else {
        didHide(event);
    }
}

void SceneBase::destroy(const eng::SceneEvent& event) {
    destroyed(event);
    onScreen_.cancelAll();
    life_.cancelAll();
}

std::shared_ptr<eng::Group> ViewBase::group() const {
    auto group = group_.lock();
    return group && !group->isRemoved() ? group : nullptr;
}

std::shared_ptr<eng::Group> ViewBase::beginGroup(const std::string& name) {
    if (isShown()) return nullptr;
    auto group = eng::Group::create();
    group->name = name;
    group_ = group;
    return group;
}

void ViewBase::removeGroup() {
    life_.cancelAll();
    if (auto group = group_.lock()) group->removeSelf();
    group_.reset();
}

void ViewBase::fadeOutGroup(int64_t timeMs) {
    life_.cancelAll();
    auto group = group_.lock();
    // Forgotten before the fade runs, so group() returns null while the old group is still fading.
    group_.reset();
    if (!group || group->isRemoved()) return;
    // Kept apart from life_, whose next cancelAll would cut the fade short.
    fading_.to(group, fadeOutAndRemove(group, timeMs));
}
