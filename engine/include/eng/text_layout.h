#pragma once
// Text measurement and line breaking with Noto Sans CJK (regular and bold) through SDL2_ttf.
// Needs no renderer and no video: the fonts module calls TTF_Init itself the first time a font
// is opened, so headless code and tests can measure texts.
//
// Line breaking: "\n" always starts a new line. With a wrap width, Chinese and Japanese text may
// break between any two characters (closing punctuation stays with the character before it,
// opening punctuation with the one after it); other text breaks at spaces, and a word wider than
// the wrap width is cut between characters. NUL and other control characters take no room.
//
// Alignment: a centred or right-aligned line is placed by its visible extent: its trailing blanks
// take no room, so a text that ends in a run of blanks still sits where it is centred. A
// left-aligned line keeps them (a typewriter's blank character is as wide as a blank).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class FontFace { Regular, Bold };
enum class TextAlign { Left, Center, Right };

struct TextStyle {
    FontFace font = FontFace::Regular;
    float size = 24;        // em size in content units
    float wrapWidth = 0;    // 0: no wrapping, one line per "\n"
    TextAlign align = TextAlign::Left;
    bool operator==(const TextStyle&) const = default;
};

struct TextLine {
    std::string text;  // what is drawn (control characters removed; trailing blanks too unless left-aligned)
    float x = 0, y = 0, width = 0;
};

struct TextLayout {
    std::vector<TextLine> lines;
    // The text's box: the wrap width when wrapping (lines are aligned inside it), otherwise the
    // widest line. Height covers every line.
    float width = 0, height = 0;
    float lineHeight = 0;
    bool fontMissing = false;
};

TextLayout layoutText(std::string_view text, const TextStyle& style);
// Width of a single line as it would be drawn (no wrapping; "\n" is not interpreted).
float measureTextWidth(std::string_view text, FontFace font, float size);

// The font file and face index used for a face, when one is found. Looked up in
// $BLOOMREAP_FONT_DIR, the resource folder's fonts/, then the usual system places.
struct FontFile {
    std::filesystem::path file;
    int faceIndex = 0;
};
std::optional<FontFile> findFontFile(FontFace face);
// Looks for fonts only in this folder from now on (empty: back to the usual places). Closes the
// fonts that are open and forgets rendered texts, so everything is measured and drawn again.
void setFontDirectory(const std::filesystem::path& dir);

// How many times a text has been rasterised (rendered to pixels) since start.
uint64_t textRasterisations();

// The characters of a UTF-8 text, one string per character (a broken sequence counts as one).
std::vector<std::string> splitUtf8(std::string_view text);
// The text with every broken UTF-8 sequence replaced by U+FFFD (JSON needs valid UTF-8).
std::string validUtf8(std::string_view text);

} // namespace eng
