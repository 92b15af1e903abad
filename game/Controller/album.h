#pragma once
// The album scene: the chapters reached so far, each opened in the story popup to read its side
// stories again (and, for chapters already finished, the chapter story); a locked chapter says so.
// It also offers the shop, the share buttons and its advert slots.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Module/object/scene_base.h"
#include "View/screen_view.h"
#include "eng/json.h"

class album : public SceneBase {
public:
    static constexpr const char* kName = "album";
    static const char* const kLockedMessage;

    std::optional<int> pageNumber() const { return page_.page(); }
    int openedChapter() const { return ss_id_; }

private:
    void willShow(const eng::SceneEvent& event) override;
    void willHide(const eng::SceneEvent& event) override;
    void onView(const Event& event);
    void onStoryView(const Event& event);

    StoryPopupPager page_;
    int ss_id_ = 1;
    int stage_ = 1;
    eng::Json std_share_option_, ss_share_option_;
};

void registerAlbumScene();
