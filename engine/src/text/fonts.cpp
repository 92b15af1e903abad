/*
 * Finds the font files for the regular and bold faces and keeps one open SDL_ttf font per face,
 * resized on demand. openFont looks in the table of open fonts first; on a miss it starts the
 * library, walks the search folders and stores the result, even when nothing was found.
 * setFontDirectory empties that table and raises a generation number, by which caches built on the
 * old fonts can tell that they are out of date. All of this lives in one shared state object
 * without locking.
 */
#include "text/fonts.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <system_error>

#include "eng/log.h"
#include "eng/storage.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

struct FontCandidate {
    const char* name;
    int faceIndex;  // in a collection: 2 is the Simplified Chinese face
};

const FontCandidate kRegularCandidates[] = {
    {"NotoSansCJK-Regular.ttc", 2}, {"NotoSansCJKsc-Regular.otf", 0}, {"NotoSansSC-Regular.otf", 0}};
const FontCandidate kBoldCandidates[] = {
    {"NotoSansCJK-Bold.ttc", 2}, {"NotoSansCJKsc-Bold.otf", 0}, {"NotoSansSC-Bold.otf", 0}};

// One open font per face, set to the size asked for at each use: every size opened on its own
// costs FreeType a copy of the face's tables (2.6 MB each for the CJK faces).
struct OpenFont {
    TTF_Font* font = nullptr;  // nullptr: looked for and not found (reported once)
    int pixelSize = 0;
};

struct FontState {
    std::optional<fs::path> overrideDir;
    std::map<int, OpenFont> open;  // by face
    // Starts at 1 so that a cache whose own number starts at 0 sees a difference on its first use.
    uint64_t generation = 1;
};

FontState& state() {
    static FontState s;
    return s;
}

std::vector<fs::path> searchDirs() {
    auto& s = state();
    // A folder set by setFontDirectory replaces the whole list, with no fallback to the system
    // folders. Otherwise the order below is the order of preference.
    if (s.overrideDir) return {*s.overrideDir};
    std::vector<fs::path> dirs;
    if (const char* env = std::getenv("BLOOMREAP_FONT_DIR"); env && *env) dirs.emplace_back(env);
    dirs.push_back(storage().root(Folder::Resource) / "fonts");
    for (const char* dir : {"/usr/share/fonts/opentype/noto", "/usr/share/fonts/noto-cjk",
                            "/usr/share/fonts/google-noto-cjk", "/usr/share/fonts/opentype/noto-cjk",
                            "/usr/local/share/fonts", "/usr/share/fonts/truetype/noto"})
        dirs.emplace_back(dir);
    return dirs;
}

bool ensureTtf() {
    if (TTF_WasInit()) return true;
    if (TTF_Init() != 0) {
        warnOnce("ttf-init", std::string("cannot start the font library: ") + TTF_GetError());
        return false;
    }
    return true;
}

const char* faceName(FontFace face) { return face == FontFace::Bold ? "bold" : "regular"; }

} // namespace

std::optional<FontFile> findFontFile(FontFace face) {
    const auto& candidates = face == FontFace::Bold ? kBoldCandidates : kRegularCandidates;
    // Folders form the outer loop, so a later candidate in an earlier folder wins over the first
    // candidate in a later one.
    for (const fs::path& dir : searchDirs()) {
        for (const FontCandidate& candidate : candidates) {
            std::error_code ec;
            fs::path file = dir / candidate.name;
            if (fs::is_regular_file(file, ec)) return FontFile{file, candidate.faceIndex};
        }
    }
    return std::nullopt;
}

// Pointers handed out by openFont dangle after this call. An empty path returns to the normal
// search list.
void setFontDirectory(const fs::path& dir) {
    auto& s = state();
    for (auto& [face, open] : s.open)
        if (open.font) TTF_CloseFont(open.font);
    s.open.clear();
    if (dir.empty()) s.overrideDir.reset();
    else s.overrideDir = dir;
    s.generation += 1;
}

namespace detail {

// Rounds to the nearest whole pixel, halves upwards: 12.5 gives 13. The floor of 1 keeps a tiny or
// zero size from reaching the font library.
int fontPixelSize(float size) { return std::max(1, static_cast<int>(std::lround(size))); }

uint64_t fontGeneration() { return state().generation; }

// The returned font belongs to the table here, so callers must not close it.
TTF_Font* openFont(FontFace face, int pixelSize) {
    auto& s = state();
    if (auto it = s.open.find(static_cast<int>(face)); it != s.open.end()) {
        OpenFont& open = it->second;
        // The size is set only when it differs from the last one used. A remembered missing font
        // skips this and returns nullptr without another search.
        if (open.font && open.pixelSize != pixelSize) {
            if (TTF_SetFontSize(open.font, pixelSize) != 0) {
                warnOnce("font-size:" + std::to_string(pixelSize),
                         "cannot set the font size " + std::to_string(pixelSize) + ": " + TTF_GetError());
                // The stored size is left as it was, so the next request for this size tries
                // again.
                return nullptr;
            }
            open.pixelSize = pixelSize;
        }
        return open.font;
    }
    TTF_Font* font = nullptr;
    if (ensureTtf()) {
        const char* wanted = face == FontFace::Bold ? kBoldCandidates[0].name : kRegularCandidates[0].name;
        if (auto file = findFontFile(face)) {
            font = TTF_OpenFontIndex(file->file.string().c_str(), pixelSize, file->faceIndex);
            if (!font)
                warnOnce(std::string("font:") + file->file.string(),
                         "cannot open font " + file->file.string() + ": " + TTF_GetError());
        } else {
            std::string where;
            for (const fs::path& dir : searchDirs()) where += (where.empty() ? "" : ", ") + dir.string();
            warnOnce(std::string("font-missing:") + faceName(face) + ":" + where,
                     std::string("cannot find the ") + faceName(face) + " font " + wanted + " (looked in " +
                         where + "); its texts are drawn as nothing");
        }
    }
    if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    // The entry stays until setFontDirectory clears the table, so a font file installed while the
    // program runs is not noticed before then.
    s.open[static_cast<int>(face)] = OpenFont{font, pixelSize};  // a missing font is remembered too
    return font;
}

} // namespace detail
} // namespace eng
