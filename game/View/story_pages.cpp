/*
 * Steps through numbered pages of typed text on a text layer, together with a next button. Each
 * successful moveStory call hides the button, adds the page next_ names and starts fading the one
 * before it; the sentence's listener brings the button back. attach has to come first, since no
 * page is made without a living layer. The layer, the button and the sentences are all held
 * weakly, so a lookup may find that one has gone.
 */
#include "View/story_pages.h"

#include "Module/library/tween.h"
#include "Module/main_config/main_config.h"
#include "eng/transition.h"

namespace {
const eng::Color kDarkGrey{60, 60, 60, 255};
}

void fadeControlIn(const std::shared_ptr<eng::DisplayObject>& control, int64_t timeMs) {
    // A control that is already visible is left alone, so a repeated call does not make it blink
    // back to transparent.
    if (!control || control->isVisible) return;
    eng::transitions().cancelObject(control.get());
    control->isVisible = true;
    control->alpha = 0;
    eng::transitions().to(control, tween({{eng::Prop::Alpha, 1}}, timeMs));
}

void hideControl(const std::shared_ptr<eng::DisplayObject>& control) {
    if (!control) return;
    eng::transitions().cancelObject(control.get());
    control->isVisible = false;
}

void StoryPages::attach(const std::shared_ptr<eng::Group>& textLayer,
                        const std::shared_ptr<eng::DisplayObject>& nextButton, Placement placement) {
    layer_ = textLayer;
    nextButton_ = nextButton;
    placement_ = placement;
}

// Only the bookkeeping is cleared: the sentences stay with their layer, and the attached layer and
// button are kept.
void StoryPages::reset() {
    shown_.clear();
    next_ = 1;
    onScreen_ = 0;
}

std::shared_ptr<Sentence> StoryPages::page(int number) const {
    auto it = shown_.find(number);
    return it == shown_.end() ? nullptr : it->second.lock();
}

// With two pages, the first two calls show 1 and 2; the third has p = 3, removes page 2 and
// returns false. next_ then stays at 3, so later calls with the same pages return false too until
// reset. An empty list returns false at once.
bool StoryPages::moveStory(const std::vector<std::string>& pages) {
    const int p = next_;
    if (p > static_cast<int>(pages.size())) {
        if (auto last = page(p - 1)) last->removeSelf();
        shown_.erase(p - 1);
        onScreen_ = 0;
        return false;
    }
    auto layer = layer_.lock();
    if (!layer) return false;
    onScreen_ = p;

    auto button = nextButton_.lock();
    hideControl(button);
    SentenceOptions options;
    options.text = pages[p - 1];
    options.group = layer;
    options.font = eng::FontFace::Bold;
    options.fontSize = kFontSize;
    options.width = g::W - kMarginWidth;
    options.audioPath = kTypingSound;
    std::weak_ptr<eng::DisplayObject> weakButton = button;
    options.listener = [weakButton] { fadeControlIn(weakButton.lock(), kButtonFadeIn); };
    options.x = kLeft;
    options.y = kChapterTextTop;
    auto sentence = newSentence(options);
    // The height is known only once the sentence exists, so this replaces the y given in the
    // options. Text 400 high starts at (1136 - 400) / 2 = 368.
    if (placement_ == Placement::CentredVertically) sentence->y = (kPanelScreenHeight - sentence->height()) / 2;
    sentence->setFillColor(kDarkGrey);
    shown_[p] = sentence;

    fadeOut(p - 1);
    next_ = p + 1;
    return true;
}

void StoryPages::fadeOut(int number) {
    auto old = page(number);
    if (!old) return;
    // A page is only left once it has fully shown, so nothing of it is still typing.
    std::weak_ptr<Sentence> weak = old;
    // Used only for comparison, never dereferenced. After a reset the same number can belong to a
    // new sentence, and the end of an old fade must not erase that living entry.
    const Sentence* identity = old.get();
    fades_.to(old, tween({{eng::Prop::Alpha, 0}}, kPageFadeOut, eng::Easing::Linear,
                                     [this, weak, identity, number] {
                                         if (auto done = weak.lock()) done->removeSelf();
                                         auto it = shown_.find(number);
                                         if (it != shown_.end() && (it->second.expired() || it->second.lock().get() == identity))
                                             shown_.erase(it);
                                     }));
}

void StoryPages::reveal(int number) {
    if (auto sentence = page(number)) sentence->show();
}
