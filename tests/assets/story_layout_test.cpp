// Every story page fits the box it is shown in, laid out character by character as the typewriter
// text places them, measured with the game's font (Noto Sans CJK).
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "story_data.h"

using namespace assets_test;

namespace {

const char* kRegular = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char* kBold = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";
constexpr int kSimplifiedChineseFace = 2;  // face index of "Noto Sans CJK SC" in the collections

// Cut by UTF-8 lead bytes, as the typewriter text does.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t len = 1;
        if (b >= 0xC0 && b <= 0xDF) len = 2;
        else if (b >= 0xE0 && b <= 0xEF) len = 3;
        else if (b >= 0xF0 && b <= 0xF7) len = 4;
        len = std::min(len, text.size() - i);
        out.push_back(text.substr(i, len));
        i += len;
    }
    return out;
}

// Height of the laid-out text: each character starts at the previous one's right edge; a character
// starting beyond the width moves to a new line (previous bottom + 5); a line break moves to the previous
// character's centre + a quarter of its height + 5.
int layoutHeight(TTF_Font* font, const std::string& text, int width) {
    int x = 0, top = 0, w = 0, h = 0, bottom = 0;
    bool first = true;
    for (const std::string& ch : characters(text)) {
        int cw = 0, chh = 0;
        TTF_SizeUTF8(font, ch == "\n" ? " " : ch.c_str(), &cw, &chh);
        if (ch == "\n") cw = 0;
        if (first) {
            x = 0;
            top = 0;
            first = false;
        } else if (ch == "\n") {
            top = top + h / 2 + h / 4 + 5;
            x = 0;
        } else {
            x += w;
            if (x > width) {
                x = 0;
                top += h + 5;
            }
        }
        w = cw;
        h = chh;
        bottom = std::max(bottom, top + h);
    }
    return bottom;
}

struct Box {
    const char* name;
    const char* fontFile;
    int size, width, height;
};

class StoryLayout : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kRegular) || !std::filesystem::exists(kBold))
            GTEST_SKIP() << "Noto Sans CJK is not installed (fonts-noto-cjk)";
        ASSERT_EQ(TTF_Init(), 0);
    }
    void TearDown() override {
        if (TTF_WasInit()) TTF_Quit();
    }

    static void expectFits(const std::vector<Page>& pages, const Box& box) {
        TTF_Font* font = TTF_OpenFontIndex(box.fontFile, box.size, kSimplifiedChineseFace);
        ASSERT_NE(font, nullptr) << TTF_GetError();
        for (const Page& p : pages) {
            const int h = layoutHeight(font, p.text, box.width);
            EXPECT_LE(h, box.height) << p.id << " is too long for the " << box.name << ": " << p.text;
        }
        TTF_CloseFont(font);
    }

    static int pictureHeight(const char* path) {
        SDL_Surface* s = IMG_Load(resource(path).c_str());
        const int h = s ? s->h : 0;
        if (s) SDL_FreeSurface(s);
        return h;
    }
};

}  // namespace

// The story popup shows side stories on the home screen and every page of a chapter in the album.
// Its text starts 120 below the popup's top; the bottom 100 hold the next and share buttons.
TEST_F(StoryLayout, EveryPageFitsTheStoryPopup) {
    const int popup = pictureHeight("Images/story/popup.png");
    ASSERT_GT(popup, 220);
    expectFits(storyPages(), {"story popup", kRegular, 26, 400, popup - 120 - 100});
}

// Chapter pages: bold 28, 440 wide, from 50 below the middle of the screen down to the panel's end,
// clear of the next button at the bottom. The prologue uses the same text style, centred.
TEST_F(StoryLayout, ChapterAndProloguePagesFitTheirPanel) {
    std::vector<Page> chapterPages;
    for (const Page& p : storyPages())
        if (p.part == 10) chapterPages.push_back(p);
    expectFits(chapterPages, {"chapter page", kBold, 28, 440, 370});
    expectFits(prologuePages(), {"prologue page", kBold, 28, 440, 370});
}

TEST_F(StoryLayout, LayoutWrapsLongTextAndCountsLineBreaks) {
    // guards the measurement itself: a longer text is taller, a line break adds a line
    TTF_Font* font = TTF_OpenFontIndex(kRegular, 26, kSimplifiedChineseFace);
    ASSERT_NE(font, nullptr);
    const std::string line = "花花花花花花花花花花";
    const int one = layoutHeight(font, line, 400);
    EXPECT_GT(layoutHeight(font, line + line + line, 400), one);
    EXPECT_GT(layoutHeight(font, line + "\n" + line, 400), one);
    EXPECT_EQ(layoutHeight(font, line, 400), layoutHeight(font, "花", 400));
    TTF_CloseFont(font);
}

// The album's title plate holds its title in one line (size 24); the shop row's title is 160 wide (bold 30).
TEST_F(StoryLayout, TitlesFitTheirPlates) {
    const auto titles = readJson("Json/titles.json");
    TTF_Font* regular = TTF_OpenFontIndex(kRegular, 24, kSimplifiedChineseFace);
    TTF_Font* bold = TTF_OpenFontIndex(kBold, 30, kSimplifiedChineseFace);
    ASSERT_TRUE(regular && bold);
    for (const auto& t : titles["chapterTitles"]) {
        int w = 0, h = 0;
        TTF_SizeUTF8(regular, t.get<std::string>().c_str(), &w, &h);
        EXPECT_LE(w, 270 - 60) << t;  // the plate's folded ribbon ends take 30 on each side
    }
    int w = 0, h = 0;
    TTF_SizeUTF8(bold, titles["promotedAppTitle"].get<std::string>().c_str(), &w, &h);
    EXPECT_LE(w, 160);
    TTF_CloseFont(regular);
    TTF_CloseFont(bold);
}
