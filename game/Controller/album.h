#pragma once
// The album scene: the chapters reached so far, each opened in the story popup to read its side
// stories again (and, for chapters already finished, the chapter story); a locked chapter says so.
// It also offers the shop, the share buttons and its advert slots.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Module/object/object.h"
#include "eng/json.h"
#include "eng/scenes.h"

class album : public eng::Scene {
public:
    static constexpr const char* kName = "album";
    static const char* const kLockedMessage;

    ~album() override;
    void show(eng::ScenePhase phase, const eng::SceneEvent& event) override;
    void hide(eng::ScenePhase phase, const eng::SceneEvent& event) override;

    std::optional<int> pageNumber() const { return page_; }
    int openedChapter() const { return ss_id_; }

private:
    void onView(const Event& event);
    void onStoryView(const Event& event);
    void stopListening();
    eng::Json shareOption(const std::string& type, int stage) const;

    std::optional<int> page_ = 1;
    int ss_id_ = 1;
    int stage_ = 1;
    eng::Json std_share_option_, ss_share_option_;
    std::vector<std::pair<EventObject*, Listener>> listeners_;
};

void registerAlbumScene();
