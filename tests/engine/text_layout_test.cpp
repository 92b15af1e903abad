/*
 * Checks how text is split into lines, measured and placed, using the real fonts but drawing
 * nothing. Most tests pass a text and a style to layoutText and compare the line texts, widths and
 * positions that come back. Expected sizes come from measureTextWidth, from a second layout or
 * from the rule that a Chinese character is one em wide, so few depend on the details of a font.
 * The UTF-8 helpers are tested here too, since malformed bytes must get through layout and JSON
 * output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "eng/text_layout.h"
#include "eng/text_object.h"

namespace {

using eng::FontFace;
using eng::TextAlign;
using eng::TextStyle;

std::vector<std::string> lineTexts(const eng::TextLayout& layout) {
    std::vector<std::string> out;
    for (const auto& line : layout.lines) out.push_back(line.text);
    return out;
}

// A width of 0 turns wrapping off; explicit line breaks still count.
TextStyle wrapped(float width, float size = 20, TextAlign align = TextAlign::Left) {
    return TextStyle{FontFace::Regular, size, width, align};
}

TEST(TextLayout, FontsAreFound) {
    ASSERT_TRUE(eng::findFontFile(FontFace::Regular).has_value());
    ASSERT_TRUE(eng::findFontFile(FontFace::Bold).has_value());
    EXPECT_NE(eng::findFontFile(FontFace::Regular)->file, eng::findFontFile(FontFace::Bold)->file);
    // Chinese glyphs are full width: one em each.
    EXPECT_NEAR(eng::measureTextWidth("经验值", FontFace::Regular, 20), 60, 1.5);
    EXPECT_GT(eng::measureTextWidth("经验值", FontFace::Bold, 20), 0);
}

TEST(TextLayout, LineBreaking) {
    // Measured, not written as numbers, so that the cases can sit one unit either side of the
    // exact width: helloWorld - 1 must break and helloWorld + 1 must not.
    const float hello = eng::measureTextWidth("hello", FontFace::Regular, 20);
    const float helloWorld = eng::measureTextWidth("hello world", FontFace::Regular, 20);
    // An empty list of lines means that the pieces depend on the font, so the case is checked by
    // general rules instead.
    struct Case {
        const char* name;
        std::string text;
        float wrap;
        std::vector<std::string> lines;
    };
    // At size 20 a Chinese character is about 20 wide, so 65 holds three (60) but not four (80),
    // and 45 holds two. In "一二三。" the break after three would start a line with the full stop, so
    // 三 moves down with it. In "一二「三" the bracket would be left at the end of a line, so it moves
    // down too.
    const std::vector<Case> cases = {
        {"chinese breaks between any characters", "一二三四五六七", 65, {"一二三", "四五六", "七"}},
        {"latin breaks at spaces, the blank is dropped", "hello world", helloWorld - 1, {"hello", "world"}},
        {"a line that fits stays whole", "hello world", helloWorld + 1, {"hello world"}},
        {"latin next to chinese may break there", "一二hello", 50, {"一二", "hello"}},
        {"closing punctuation stays with its character", "一二三。", 65, {"一二", "三。"}},
        {"opening punctuation stays with the next one", "一二「三", 65, {"一二", "「三"}},
        {"a word wider than the line is cut", "abcdefghijklmnopqrstuvwxyz", hello, {}},
        {"line breaks without wrapping", "第一行\n\n第三行", 0, {"第一行", "", "第三行"}},
        {"line breaks and wrapping together", "一二三四\n五", 45, {"一二", "三四", "五"}},
        {"no wrapping keeps one long line", "一二三四五六七八九十一二三四五六七八九十", 0,
         {"一二三四五六七八九十一二三四五六七八九十"}},
        {"leading blanks of a paragraph are kept", "  ab", 200, {"  ab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::TextLayout layout = eng::layoutText(c.text, wrapped(c.wrap));
        if (c.lines.empty()) {
            // 26 letters in the width of "hello" need more than two lines. No piece may be wider
            // than the limit, and joined together they must give the word back with nothing lost.
            ASSERT_GT(layout.lines.size(), 2u);
            std::string joined;
            for (const auto& line : layout.lines) {
                EXPECT_LE(line.width, c.wrap);
                joined += line.text;
            }
            EXPECT_EQ(joined, c.text);
        } else {
            EXPECT_EQ(lineTexts(layout), c.lines);
        }
    }
}

TEST(TextLayout, BoxSizeAndAlignment) {
    eng::TextLayout single = eng::layoutText("发推特", TextStyle{FontFace::Bold, 20});
    EXPECT_NEAR(single.width, eng::measureTextWidth("发推特", FontFace::Bold, 20), 0.01);
    EXPECT_GT(single.height, 20);
    EXPECT_EQ(single.lines.size(), 1u);

    eng::TextLayout three = eng::layoutText("a\nb\nc", TextStyle{});
    EXPECT_EQ(three.lines.size(), 3u);
    // The height is two line steps plus the height of the last line. That last part is taken from
    // the single line at size 20, scaled by 24/20 to the default size.
    EXPECT_NEAR(three.height, 2 * three.lineHeight + single.height * 24 / 20, 2);
    EXPECT_FLOAT_EQ(three.lines[2].y, 2 * three.lineHeight);

    // A wrapped text's box is its wrap width; its lines are aligned inside it.
    for (TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
        eng::TextLayout layout = eng::layoutText("经验值2倍中\n还有 1:05", wrapped(100, 16, align));
        ASSERT_EQ(layout.lines.size(), 2u);
        EXPECT_FLOAT_EQ(layout.width, 100);
        for (const auto& line : layout.lines) {
            float expected = align == TextAlign::Left ? 0 : align == TextAlign::Center ? std::floor((100 - line.width) / 2)
                                                                                       : 100 - line.width;
            EXPECT_FLOAT_EQ(line.x, expected);
        }
    }
}

TEST(TextLayout, ControlCharactersTakeNoRoomButBlanksDo) {
    // The length is given because a plain literal would end at the NUL: three characters of three
    // bytes, the NUL and 15 blanks make 25.
    std::string label("发推特\000               ", 3 * 3 + 1 + 15);
    eng::TextLayout withNul = eng::layoutText(label, wrapped(100, 15, TextAlign::Center));
    eng::TextLayout without = eng::layoutText("发推特               ", wrapped(100, 15, TextAlign::Center));
    ASSERT_EQ(withNul.lines.size(), 1u);
    // The NUL is taken out of the line's text, while the blanks stay in it.
    EXPECT_EQ(withNul.lines[0].text, without.lines[0].text);
    EXPECT_FLOAT_EQ(withNul.lines[0].x, without.lines[0].x);
    // A left-aligned blank takes its room (the typewriter sets one character per text).
    EXPECT_GT(eng::layoutText("a ", TextStyle{}).width, eng::layoutText("a", TextStyle{}).width);
    // Four characters: 第, 3, 章 and the line break, which counts as one.
    EXPECT_EQ(eng::splitUtf8("第3章\n").size(), 4u);
    EXPECT_EQ(eng::splitUtf8("\xE7\xAC").size(), 2u);  // a cut-off character: each byte alone
    // Each stray byte becomes its own U+FFFD, written EF BF BD, so two bad bytes give two marks
    // and the good characters around them stay.
    EXPECT_EQ(eng::validUtf8("第\xE7\xAC章"), "第\xEF\xBF\xBD\xEF\xBF\xBD章");
    EXPECT_EQ(eng::validUtf8(label), label);  // NUL is valid UTF-8 and stays
    eng::Json facts;
    // 0xFF cannot occur in UTF-8, and dumping a string that holds it would throw. describe
    // therefore has to hand over repaired text.
    eng::TextObject::create("bad \xFF text")->describe(facts);
    EXPECT_NO_THROW((void)facts.dump());
}

// Centred and right-aligned texts sit by what shows: trailing blanks and NULs take no room, with or
// without wrapping, on every line of the text, so the game's exact texts (many end in runs of
// blanks) are centred where they are placed.
TEST(TextLayout, CentringGoesByTheVisibleExtent) {
    struct Case {
        std::string text, bare;
        float wrap;
    };
    // Each text is paired with the same text without its trailing blanks. A wrap of 0 makes the
    // box as wide as its text, so there the blanks must not widen the box either.
    const std::vector<Case> cases = {
        {std::string("发推特\000               ", 25), "发推特", 100},
        {"经验值回复      ", "经验值回复", 0},
        {"花不够。                     ", "花不够。", 0},
        {"感谢您！！                     \n\n爱读   ", "感谢您！！\n\n爱读", 590},
        {"发推特可获得回复收集的心。                                             \n\n※取消的话，通过下个故事前都不会再显示。                     ",
         "发推特可获得回复收集的心。\n\n※取消的话，通过下个故事前都不会再显示。", 240},
    };
    // Left alignment is left out because there a trailing blank does take room, as the test before
    // this one checks.
    for (TextAlign align : {TextAlign::Center, TextAlign::Right})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.bare);
            TextStyle style = wrapped(c.wrap, 22, align);
            const eng::TextLayout padded = eng::layoutText(c.text, style), bare = eng::layoutText(c.bare, style);
            // Blanks that run past the wrap width must not start a line of their own.
            ASSERT_EQ(padded.lines.size(), bare.lines.size());
            EXPECT_FLOAT_EQ(padded.width, bare.width);
            for (size_t i = 0; i < bare.lines.size(); ++i) {
                EXPECT_FLOAT_EQ(padded.lines[i].x, bare.lines[i].x) << i;
                EXPECT_FLOAT_EQ(padded.lines[i].width, bare.lines[i].width) << i;
            }
        }
}

} // namespace
