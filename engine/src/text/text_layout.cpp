/*
 * Turns UTF-8 text into positioned lines for a given font, size, wrap width and alignment.
 * layoutText splits the text at newlines, cleans each paragraph and hands it to breakParagraph,
 * which cuts it into unbreakable pieces and fills lines by measured width. Once every line is
 * known, a second pass derives the box and places the lines in it, since alignment depends on the
 * widest one. The UTF-8 decoder also serves the public helpers that split and repair text.
 */
#include "eng/text_layout.h"

#include <algorithm>
#include <cmath>

#include "text/fonts.h"

namespace eng {

namespace {

// Decodes one UTF-8 character at text[i]; advances i. A broken sequence yields U+FFFD and one byte.
char32_t decodeUtf8(std::string_view text, size_t& i) {
    auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the length, and 0 marks a byte that cannot start a character.
    // For C3 A9, 0xC3 >> 5 is 6, so the length is 2; the bits 0x03 and 0x29 then combine to 0xE9.
    int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) {
        i += 1;
        return 0xFFFD;
    }
    char32_t cp = length == 1 ? byte : length == 2 ? (byte & 0x1F) : length == 3 ? (byte & 0x0F) : (byte & 0x07);
    for (int k = 1; k < length; ++k) {
        auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded
            // afresh: C3 41 gives U+FFFD and then "A".
            i += 1;
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    i += length;
    return cp;
}

// A line may break between two characters of these ranges without a blank, so segment gives each
// its own piece unless punctuation ties it to a neighbour.
bool isWideScript(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x303F) || (c >= 0x3040 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Characters that may not begin a line.
bool isClosing(char32_t c) {
    static constexpr std::u32string_view closing =
        U"、。，．：；！？）」』】〕〉》〗〙〛｝］’”…‥ー々ゝゞぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ・～"
        U".,;:!?)]}%";
    return closing.find(c) != std::u32string_view::npos;
}

// Characters that may not end a line.
bool isOpening(char32_t c) {
    static constexpr std::u32string_view opening = U"（「『【〔〈《〖〘〚｛［‘“([{";
    return opening.find(c) != std::u32string_view::npos;
}

struct Segment {
    std::string text;
    bool space = false;
};

// Cuts a paragraph into pieces between which a line may break.
std::vector<Segment> segment(std::string_view text) {
    // A run of blanks forms one piece, as does a run of other narrow characters, while wide
    // characters stand alone. "Hi 你好。" becomes "Hi", " ", "你" and "好。", the full stop staying with
    // the character before it.
    enum class Kind { None, Word, Wide, Space };
    std::vector<Segment> out;
    Segment current;
    Kind kind = Kind::None;
    bool glueNext = false;  // the last character opens a bracket: keep the next one with it
    auto flush = [&] {
        if (!current.text.empty()) out.push_back(std::move(current));
        current = Segment{};
        kind = Kind::None;
    };
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        char32_t c = decodeUtf8(text, i);
        std::string_view bytes = text.substr(start, i - start);
        if (c == U' ') {
            // The flush must come before the space flag is set, because it resets the current
            // piece.
            if (kind != Kind::Space) flush();
            kind = Kind::Space;
            current.space = true;
            current.text.append(bytes);
            glueNext = false;
            continue;
        }
        bool wide = isWideScript(c);
        // Closing punctuation joins the piece before it, so no break can fall in front of it.
        // After a blank or at the start there is nothing to join, and it is handled as an ordinary
        // character.
        if (isClosing(c) && (kind == Kind::Word || kind == Kind::Wide)) {
            current.text.append(bytes);
            continue;
        }
        if (glueNext && kind != Kind::Space && kind != Kind::None) {
            current.text.append(bytes);
            // The kind follows the newest character, so the piece ends where it normally would:
            // "(你好" gives "(你" and "好".
            kind = wide ? Kind::Wide : Kind::Word;
        } else if (wide) {
            flush();
            current.text.append(bytes);
            kind = Kind::Wide;
        } else {
            if (kind != Kind::Word) flush();
            current.text.append(bytes);
            kind = Kind::Word;
        }
        glueNext = isOpening(c);
    }
    flush();
    return out;
}

// Removes what the font cannot draw and what should take no room: NUL and other control characters.
std::string drawable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Working byte by byte does not harm multi-byte characters, as all their bytes are 0x80 or
    // above and pass unchanged.
    for (char ch : text) {
        auto byte = static_cast<unsigned char>(ch);
        if (ch == '\t') out.push_back(' ');
        else if (byte >= 0x20 && byte != 0x7F) out.push_back(ch);
    }
    return out;
}

class Measurer {
public:
    explicit Measurer(TTF_Font* font) : font_(font) {}
    float width(const std::string& text) const {
        // A missing font, an empty text and a failed measurement all count as width 0, so such
        // text always fits.
        if (!font_ || text.empty()) return 0;
        int w = 0, h = 0;
        if (TTF_SizeUTF8(font_, text.c_str(), &w, &h) != 0) return 0;
        return static_cast<float>(w);
    }

private:
    TTF_Font* font_;
};

// Splits a piece wider than the wrap width between characters; the last part is returned unfinished.
std::string cutWide(const std::string& piece, float wrap, const Measurer& measure, std::vector<std::string>& lines) {
    std::string line;
    for (const std::string& ch : splitUtf8(piece)) {
        std::string candidate = line + ch;
        // A line takes at least one character even if that alone is too wide, which avoids empty
        // lines. With a wrap width of 25 and characters 10 wide, "abcde" adds "ab" and "cd" to the
        // lines and returns "e".
        if (!line.empty() && measure.width(candidate) > wrap) {
            lines.push_back(line);
            line = ch;
        } else {
            line = std::move(candidate);
        }
    }
    return line;
}

void breakParagraph(const std::string& paragraph, float wrap, const Measurer& measure,
                    std::vector<std::string>& lines) {
    // A wrap width of zero or less means no wrapping: the paragraph becomes one line.
    if (wrap <= 0) {
        lines.push_back(paragraph);
        return;
    }
    // Blanks after a word wait in pendingSpace until the next word is measured. If "one two" fits,
    // they join the line with "two"; if not, they vanish and "two" starts the next line.
    std::string line, pendingSpace;
    bool hasWords = false;
    for (const Segment& seg : segment(paragraph)) {
        if (seg.space) {
            if (hasWords) pendingSpace += seg.text;
            else line += seg.text;  // a paragraph's leading blanks are kept
            continue;
        }
        if (!hasWords) {
            line += seg.text;
            // The unfinished remainder becomes the current line, so the following words can still
            // fill it up.
            if (measure.width(line) > wrap) line = cutWide(line, wrap, measure, lines);
        } else if (std::string candidate = line + pendingSpace + seg.text; measure.width(candidate) <= wrap) {
            line = std::move(candidate);
        } else {
            // Blanks at the break are dropped.
            lines.push_back(line);
            line = seg.text;
            if (measure.width(line) > wrap) line = cutWide(line, wrap, measure, lines);
        }
        hasWords = true;
        pendingSpace.clear();
    }
    // Trailing blanks stay when they still fit (they shift centred and right-aligned texts).
    if (!pendingSpace.empty() && measure.width(line + pendingSpace) <= wrap) line += pendingSpace;
    lines.push_back(line);
}

} // namespace

// The pieces joined together give back the input exactly; a broken byte comes out unchanged as its
// own piece.
std::vector<std::string> splitUtf8(std::string_view text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        decodeUtf8(text, i);
        out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        char32_t c = decodeUtf8(text, i);
        // A decoded U+FFFD of one byte was a broken sequence; a real U+FFFD has three bytes.
        if (c == 0xFFFD && i - start == 1) out += "\xEF\xBF\xBD";
        else out.append(text.substr(start, i - start));
    }
    return out;
}

// Measures the text as a single line: newlines are removed as control characters and do not split
// it. The result is 0 when no font is found.
float measureTextWidth(std::string_view text, FontFace font, float size) {
    return Measurer(detail::openFont(font, detail::fontPixelSize(size))).width(drawable(text));
}

TextLayout layoutText(std::string_view text, const TextStyle& style) {
    TextLayout layout;
    TTF_Font* font = detail::openFont(style.font, detail::fontPixelSize(style.size));
    if (!font) {
        layout.fontMissing = true;
        return layout;
    }
    Measurer measure(font);

    std::vector<std::string> lineTexts;
    size_t start = 0;
    // Each newline ends a paragraph, and what follows the last one counts too: "a\n" gives two
    // lines and an empty text gives one empty line.
    while (true) {
        size_t end = text.find('\n', start);
        std::string_view paragraph = text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
        // Drops the carriage return of a Windows line ending.
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
        breakParagraph(drawable(paragraph), style.wrapWidth, measure, lineTexts);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }

    layout.lineHeight = static_cast<float>(TTF_FontLineSkip(font));
    float fontHeight = static_cast<float>(TTF_FontHeight(font));
    float widest = 0;
    for (std::string& lineText : lineTexts) {
        TextLine line;
        // Centred and right-aligned lines are placed by what shows: their trailing blanks (many
        // of the game's texts end in runs of them) take no room. NULs are already gone.
        if (style.align != TextAlign::Left) lineText.erase(lineText.find_last_not_of(' ') + 1);
        line.width = measure.width(lineText);
        line.text = std::move(lineText);
        widest = std::max(widest, line.width);
        layout.lines.push_back(std::move(line));
    }
    // The box is at least as wide as the wrap width, and wider when a single character exceeds it.
    // The room left for alignment is therefore not negative.
    layout.width = style.wrapWidth > 0 ? std::max(style.wrapWidth, widest) : widest;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        TextLine& line = layout.lines[i];
        line.y = static_cast<float>(i) * layout.lineHeight;
        float room = layout.width - line.width;
        // Centring rounds down to a whole pixel: 5 pixels of room put the line at x = 2.
        line.x = style.align == TextAlign::Left ? 0 : style.align == TextAlign::Center ? std::floor(room / 2) : room;
    }
    // The last line adds the font's height instead of a full line step. Three lines with a step of
    // 20 and a font height of 24 give 2 * 20 + 24 = 64.
    layout.height = layout.lines.empty() ? 0 : (layout.lines.size() - 1) * layout.lineHeight + fontHeight;
    return layout;
}

} // namespace eng
