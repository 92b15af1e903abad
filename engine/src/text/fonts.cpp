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

struct FontState {
    std::optional<fs::path> overrideDir;
    std::map<std::pair<int, int>, TTF_Font*> open;  // (face, size)
    uint64_t generation = 1;
};

FontState& state() {
    static FontState s;
    return s;
}

std::vector<fs::path> searchDirs() {
    auto& s = state();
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
    for (const fs::path& dir : searchDirs()) {
        for (const FontCandidate& candidate : candidates) {
            std::error_code ec;
            fs::path file = dir / candidate.name;
            if (fs::is_regular_file(file, ec)) return FontFile{file, candidate.faceIndex};
        }
    }
    return std::nullopt;
}

void setFontDirectory(const fs::path& dir) {
    auto& s = state();
    for (auto& [key, font] : s.open)
        if (font) TTF_CloseFont(font);
    s.open.clear();
    if (dir.empty()) s.overrideDir.reset();
    else s.overrideDir = dir;
    s.generation += 1;
}

namespace detail {

int fontPixelSize(float size) { return std::max(1, static_cast<int>(std::lround(size))); }

uint64_t fontGeneration() { return state().generation; }

TTF_Font* openFont(FontFace face, int pixelSize) {
    auto& s = state();
    auto key = std::make_pair(static_cast<int>(face), pixelSize);
    if (auto it = s.open.find(key); it != s.open.end()) return it->second;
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
    s.open[key] = font;  // a missing font is remembered too, so it is looked up once
    return font;
}

} // namespace detail
} // namespace eng
