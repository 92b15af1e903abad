/*
 * Draws the chapter grid in two stages. create() lays out the fixed parts around an empty scroll
 * view and subscribes to the album and screen models; the cells are built only when the album
 * model announces its list, and again from scratch at each further announcement. Button and cell
 * taps leave as events through tap(), and a finished short-story load opens the story popup. The
 * scroll view and cells are held through weak pointers, so lookups give null once those objects
 * are gone.
 */
#include "View/album_view.h"

#include "Controller/save.h"
#include "Controller/status.h"
#include "Model/album_model.h"
#include "Model/screen_model.h"
#include "Model/story_file.h"
#include "Module/display/display.h"
#include "Module/library/library.h"
#include "Module/main_config/main_config.h"
#include "Module/object/app_object.h"
#include "View/screen_view.h"
#include "View/view_parts.h"
#include "eng/text_object.h"
#include "eng/transition.h"

namespace {
const eng::Color kTitleColor{117, 93, 67, 255};
}

AlbumView& album_view() { return AppObject<AlbumView>::get(); }

// Odd ids go left of the screen's middle and even ids right of it.
float AlbumView::cellX(int id) { return g::W / 2 + (id % 2 == 1 ? -kColumnOffset : kColumnOffset); }
// The integer division pairs the ids into rows: 1 and 2 give 330, 3 and 4 give 760, and 11, alone
// in row six, gives 2480.
float AlbumView::cellY(int id) { return static_cast<float>((id + 1) / 2) * kRowHeight - 100; }

// Read once, at the first call, and kept for the rest of the run. A file that is absent or does
// not parse leaves the list empty, to be filled with numbered titles below.
const std::vector<std::string>& AlbumView::chapterTitles() {
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> out;
        auto text = readText("Json/titles.json", eng::Folder::Resource);
        auto json = text ? eng::parseJson(*text) : std::nullopt;
        // An entry that is not text becomes an empty title instead of being skipped, so the titles
        // after it keep their chapter.
        if (json && json->is_object() && (*json)["chapterTitles"].is_array())
            for (const auto& t : (*json)["chapterTitles"]) out.push_back(t.is_string() ? t.get<std::string>() : "");
        // Guarantees at least kChapters titles, which buildCells() relies on when it indexes with
        // id - 1. With nine titles in the file, ids 10 and 11 are added here.
        for (int id = static_cast<int>(out.size()) + 1; id <= kChapters; ++id)
            out.push_back("第" + std::to_string(id) + "章");
        return out;
    }();
    return titles;
}

void AlbumView::tap(const std::string& value, const eng::Json& params) { reportTap(*this, kTapEvent, value, params); }

std::shared_ptr<eng::Group> AlbumView::create() {
    auto group = beginGroup("album_view");
    if (!group) return nullptr;
    const float W = g::W, H = g::H;
    auto bg = newImage(group, "Images/album/bg.jpg");
    swallowTouches(bg);

    eng::ScrollViewOptions options;
    options.left = 0;
    options.top = kScrollTop;
    options.width = W;
    options.height = H - 300;
    options.hideBackground = true;
    auto scroll = eng::ScrollView::create(options);
    group->insert(scroll);
    scroll_ = scroll;

    group->insert(StatusBar::create({}));

    auto footer = newImage(group, "Images/footer.png");
    footer->y = H - 100 - footer->height();
    auto back = newTapArea(0, footer->y + footer->height() / 2 - 50, W * 0.3f + 50, 100, "back");
    group->insert(back);
    onTap(back, [this] { tap("back"); });

    auto shop = centredImage(group, "Images/shop/shop.png", W - 60, 72);
    onTap(shop, [this] { tap("shop"); });

    auto banner = centredImage(group, "Images/share/btn.png", 15 + 110, H - 315 + 67);
    // Back from the banner's centre to its corner: x 125 gives a left edge of 15, so "line" covers
    // 20 to 120 and "twitter" 130 to 230.
    const float bannerLeft = banner->x - 110, bannerTop = banner->y - 50;
    auto line = newTapArea(bannerLeft + 5, bannerTop, 100, 100, "line");
    auto twitter = newTapArea(bannerLeft + 115, bannerTop, 100, 100, "twitter");
    group->insert(line);
    group->insert(twitter);
    onTap(line, [this] { tap("line"); });
    onTap(twitter, [this] { tap("twitter"); });

    // Until the list arrives, cell() returns null for every id.
    cells_.clear();
    life().listen(album_model(), [this](const Event& e) { onModel(e); });
    life().listen(screen_model(), [this](const Event& e) { onModel(e); });
    return group;
}

// Ids start at 1; one out of range, or a cell already removed, gives null.
std::shared_ptr<eng::Group> AlbumView::cell(int id) const {
    if (id < 1 || static_cast<size_t>(id) > cells_.size()) return nullptr;
    return cells_[id - 1].lock();
}

void AlbumView::onModel(const Event& event) {
    if (event.name == AlbumModel::kGetListFinish) {
        buildCells();
    } else if (event.name == screen_model_events::kSetAllSSFinish) {
        // With no pages the popup is still asked for, with an empty string as its page.
        const auto& pages = screen_model().short_story;
        screen_view().showStoryPopup(pages.empty() ? std::string() : pages.front(), true);
    }
}

void AlbumView::buildCells() {
    auto scroll = scroll_.lock();
    if (!scroll) return;
    auto& content = scroll->content();
    // The old holder goes with all its cells, so a repeated list does not stack a second grid on
    // the first.
    content->removeAll();
    cells_.clear();
    const int phase = save::storyPhase();
    auto holder = eng::Group::create();
    holder->y = kContentTop;
    content->insert(holder);
    for (int id = 1; id <= kChapters; ++id) {
        // With a phase of 4, chapters 1 to 4 are open and 5 to 11 locked.
        const bool locked = phase < id;
        eng::Json record = {{"id", id}};
        if (locked) record["unlock"] = 0;
        auto cell = eng::Group::create();
        cell->name = "album_cell_" + std::to_string(id);
        cell->userData["record"] = record;
        cell->x = cellX(id);
        cell->y = cellY(id);
        auto background = centredImage(cell, "Images/album/cell_bg.png", 0, 0);
        if (locked)
            onTap(background, [this] { tap("lock"); });
        else
            onTap(background, [this, record] { tap("unlock", record); });
        auto picture = centredImage(cell, "Images/play/puzzle/" + std::to_string(id) + ".png", 0, 0);
        picture->xScale = picture->yScale = kPictureScale;
        // The chapter the player is on stays without its picture: at phase 4, cells 1 to 3 show
        // theirs, while cell 4 has only its title.
        picture->isVisible = !locked && id != phase;
        // Children are placed around the cell's centre, so the top edge lies half the background's
        // height above zero.
        const float top = -background->height() / 2;
        auto plate = centredImage(cell, "Images/album/cell_title.png", 0, top + 40);
        if (locked) {
            centredImage(cell, "Images/album/lock_name.jpg", 0, plate->y);
        } else {
            eng::TextStyle style;
            style.size = 24;
            auto title = eng::EmbossedText::create(chapterTitles()[id - 1], 0, 0, style, kTitleColor);
            title->setAnchor(0.5f, 0.5f);
            title->x = 0;
            title->y = plate->y;
            cell->insert(title);
        }
        holder->insert(cell);
        cells_.push_back(cell);
    }
    // Read after the holder is filled, so that the height can take in the new cells.
    scroll->setScrollHeight(content->height() * 1.5f);
}

void AlbumView::destroy() {
    removeGroup();
    cells_.clear();
}
