#pragma once
// The album's display: the eleven chapters as cells in a two-column scrolling grid (reached ones
// with their picture and title, the rest locked), the status bar, the footer with its back area,
// the shop button and the share banner. Taps become "album_view-tapEventListener" with value and
// params ("unlock" carries the cell record {id}, "lock" a locked cell).
#include <memory>
#include <string>
#include <vector>

#include "Module/object/scene_base.h"
#include "eng/display_object.h"
#include "eng/scroll_view.h"

class AlbumView : public ViewBase {
public:
    static constexpr const char* kTapEvent = "album_view-tapEventListener";
    static constexpr int kChapters = 11;
    static constexpr float kPictureScale = 0.47f;
    static constexpr float kColumnOffset = 160;
    static constexpr float kRowHeight = 430;
    static constexpr float kScrollTop = 145;
    static constexpr float kContentTop = 50;

    // Builds the screen (the cells come with album_model's list) and returns its group; nothing
    // when it exists already.
    std::shared_ptr<eng::Group> create();
    void destroy();

    // A cell's centre inside the scrolling content.
    static float cellX(int id);
    static float cellY(int id);
    // The chapter titles shown on the cells ("Json/titles.json").
    static const std::vector<std::string>& chapterTitles();

    std::shared_ptr<eng::ScrollView> scrollView() const { return scroll_.lock(); }
    std::shared_ptr<eng::Group> cell(int id) const;

private:
    void onModel(const Event& event);
    void buildCells();
    void tap(const std::string& value, const eng::Json& params = nullptr);

    std::weak_ptr<eng::ScrollView> scroll_;
    std::vector<std::weak_ptr<eng::Group>> cells_;
};

AlbumView& album_view();
