// The loading layer: a spinner panel shown while the server is asked. It never blocks taps: the
// full-screen rectangle under the panel is invisible and takes no part in hit testing.
#include "Module/library/library.h"
#include "Module/main_config/main_config.h"
#include "eng/display_object.h"
#include "eng/shapes.h"
#include "eng/spinner.h"
#include "eng/text_object.h"
#include "eng/transition.h"
#include "Module/library/tween.h"

std::weak_ptr<eng::Group> g::loadingModalGroup;
std::weak_ptr<eng::Spinner> g::spinner;

namespace {
const char* const kLoadingText = "读取中。。。";
constexpr float kPanelWidth = 350, kPanelHeight = 250, kPanelRadius = 5;
constexpr float kSpinnerSize = 100;
bool gHiding = false;

std::shared_ptr<eng::Group> shownGroup() {
    auto group = g::loadingModalGroup.lock();
    return group && !group->isRemoved() ? group : nullptr;
}
} // namespace

void showModal() {
    if (isModalShown()) return;
    auto group = eng::Group::create();
    const float centreX = g::W * 0.5f, centreY = g::H * 0.5f;

    auto cover = eng::RectShape::create(0, 0, g::W, g::H);
    cover->isVisible = false;
    cover->isHitTestable = false;
    group->insert(cover);

    auto panel = eng::RoundedRect::create(centreX - kPanelWidth / 2, centreY - kPanelHeight / 2, kPanelWidth,
                                          kPanelHeight, kPanelRadius);
    panel->fill = {0, 0, 0, 200};
    group->insert(panel);

    eng::TextStyle style;
    style.font = eng::FontFace::Bold;
    style.size = 30;
    auto label = eng::TextObject::create(kLoadingText, 0, 0, style);
    label->setAnchor(0.5f, 0.5f);
    label->x = centreX;
    label->y = centreY + 80;
    group->insert(label);

    auto spinner = eng::Spinner::create(centreX - kSpinnerSize / 2, centreY - 20 - kSpinnerSize / 2, kSpinnerSize);
    group->insert(spinner);
    spinner->start();

    eng::stage()->insert(group);
    g::loadingModalGroup = group;
    g::spinner = spinner;
    gHiding = false;

    // Grow from a fifth of its size about the screen's centre, overshooting a little.
    group->setReferencePoint(0.5f, 0.5f);
    group->xScale = group->yScale = 0.2f;
    eng::transitions().to(group, tween({{eng::Prop::XScale, 1}, {eng::Prop::YScale, 1}}, 300, eng::Easing::OutBack));
}

void hideModal() {
    auto group = shownGroup();
    if (!group || gHiding) return;
    gHiding = true;
    eng::transitions().cancelObject(group.get());
    eng::transitions().to(group, tween({{eng::Prop::Alpha, 0}}, 200, eng::Easing::InBack, [] {
                                      if (auto spinner = g::spinner.lock()) {
                                          spinner->stop();
                                          spinner->removeSelf();
                                      }
                                      if (auto layer = g::loadingModalGroup.lock()) layer->removeSelf();
                                      g::spinner.reset();
                                      g::loadingModalGroup.reset();
                                      gHiding = false;
                                  }));
}

// A layer whose group left the stage during its fade (the fade then never completes) is hidden
// too, so the next showModal builds a fresh one.
bool isModalShown() { return shownGroup() != nullptr; }
