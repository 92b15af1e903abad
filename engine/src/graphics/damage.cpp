/*
 * Compares the drawing steps of two frames and returns the rectangles that must be drawn again.
 * changedAreas walks both lists side by side and marks the bounds of unmatched steps on a
 * TileGrid, which then merges its marked tiles into rectangles. If those would cut through a
 * scaled step, they give way to one rectangle, grown until it cuts none. The grid lives for a
 * single call, so nothing carries over between frames.
 */
#include "graphics/damage.h"

#include <algorithm>

namespace eng::detail {

namespace {

constexpr int kTile = 32;       // pixels
constexpr size_t kLookAhead = 8;  // steps searched ahead for one that was added or taken away

class TileGrid {
public:
    // Sizes round up so that a partial tile at the right or bottom edge is covered: 100 pixels
    // make 4 columns, the last only 4 pixels wide.
    TileGrid(int width, int height)
        : width_(width), height_(height), columns_((width + kTile - 1) / kTile), rows_((height + kTile - 1) / kTile),
          marked_(static_cast<size_t>(columns_ * rows_), 0) {}

    void mark(const SDL_Rect& r) {
        if (r.w <= 0 || r.h <= 0) return;
        // The last pixel is x + w - 1, so x = 30 with w = 10 covers pixels 30 to 39 and marks
        // columns 0 and 1. Clamping keeps the indexes inside the grid; beyond the right or bottom
        // edge the range comes out empty.
        int c0 = std::max(r.x / kTile, 0), c1 = std::min((r.x + r.w - 1) / kTile, columns_ - 1);
        int r0 = std::max(r.y / kTile, 0), r1 = std::min((r.y + r.h - 1) / kTile, rows_ - 1);
        for (int row = r0; row <= r1; ++row)
            for (int column = c0; column <= c1; ++column) marked_[static_cast<size_t>(row * columns_ + column)] = 1;
    }

    // Runs of marked tiles along each row, joined with the run of the same span in the row above.
    std::vector<SDL_Rect> rectangles() const {
        // `open` holds the rectangles that reach down to the previous row and may still grow;
        // `done` holds the finished ones.
        std::vector<SDL_Rect> done, open;
        for (int row = 0; row < rows_; ++row) {
            std::vector<SDL_Rect> current;
            for (int column = 0; column < columns_;) {
                if (!marked_[static_cast<size_t>(row * columns_ + column)]) {
                    ++column;
                    continue;
                }
                int start = column;
                while (column < columns_ && marked_[static_cast<size_t>(row * columns_ + column)]) ++column;
                // Clipped to the output: at a width of 100, marked columns 2 and 3 give x = 64 and
                // w = 36, not 64.
                SDL_Rect run{start * kTile, row * kTile, std::min(column * kTile, width_) - start * kTile,
                             std::min((row + 1) * kTile, height_) - row * kTile};
                auto above = std::find_if(open.begin(), open.end(),
                                          [&](const SDL_Rect& o) { return o.x == run.x && o.w == run.w; });
                if (above != open.end()) {
                    run.y = above->y;
                    run.h += above->h;
                    // Taken out because the longer run replaces it; what stays in `open` found no
                    // continuation in this row and is finished.
                    open.erase(above);
                }
                current.push_back(run);
            }
            done.insert(done.end(), open.begin(), open.end());
            open = std::move(current);
        }
        done.insert(done.end(), open.begin(), open.end());
        return done;
    }

private:
    int width_, height_, columns_, rows_;
    std::vector<uint8_t> marked_;
};

bool intersects(const SDL_Rect& a, const SDL_Rect& b) { return SDL_HasIntersection(&a, &b) == SDL_TRUE; }

bool contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

} // namespace

std::vector<SDL_Rect> changedAreas(const std::vector<DrawCommand>& before, const std::vector<DrawCommand>& after,
                                   int outputWidth, int outputHeight) {
    TileGrid grid(outputWidth, outputHeight);
    size_t i = 0, j = 0;
    // Returns the index of the first equal step among the next kLookAhead ones, or list.size()
    // when there is none.
    auto find = [](const std::vector<DrawCommand>& list, size_t from, const DrawCommand& wanted) {
        for (size_t k = from; k < list.size() && k < from + kLookAhead; ++k)
            if (list[k].sameAs(wanted)) return k;
        return list.size();
    };
    while (i < before.size() && j < after.size()) {
        if (before[i].sameAs(after[j])) {
            ++i;
            ++j;
            continue;
        }
        // With A B C before and A C after, the walk halts at B against C. C is found further on in
        // `before` and B nowhere in `after`, so only B is marked, and C then matches C.
        size_t removedUntil = find(before, i + 1, after[j]);  // before[i ..] are gone
        size_t addedUntil = find(after, j + 1, before[i]);    // after[j ..] are new
        // When both searches succeed the shorter skip wins, and a tie counts as a removal.
        if (removedUntil < before.size() && (addedUntil >= after.size() || removedUntil - i <= addedUntil - j)) {
            for (; i < removedUntil; ++i) grid.mark(before[i].bounds);
        } else if (addedUntil < after.size()) {
            for (; j < addedUntil; ++j) grid.mark(after[j].bounds);
        } else {
            // Neither step turns up nearby, so one took the other's place: the old bounds must be
            // cleared and the new ones drawn.
            grid.mark(before[i++].bounds);
            grid.mark(after[j++].bounds);
        }
    }
    for (; i < before.size(); ++i) grid.mark(before[i].bounds);
    for (; j < after.size(); ++j) grid.mark(after[j].bounds);

    std::vector<SDL_Rect> areas = grid.rectangles();
    if (areas.empty()) return areas;
    auto cutsAStretchedCopy = [&] {
        for (const DrawCommand& c : after) {
            if (!c.scaled) continue;
            bool touched = false, whole = false;
            for (const SDL_Rect& a : areas)
                if (intersects(a, c.bounds)) {
                    touched = true;
                    whole = whole || contains(a, c.bounds);
                }
            // A copy counts as whole only if a single rectangle contains it; two that cover it
            // between them still cut it.
            if (touched && !whole) return true;
        }
        return false;
    };
    if (!cutsAStretchedCopy()) return areas;
    SDL_Rect one = areas[0];
    for (const SDL_Rect& a : areas) SDL_UnionRect(&one, &a, &one);
    // Taking in one copy can make the rectangle cut another, perhaps one already passed, so the
    // list is gone over until nothing changes. This ends because the rectangle only grows, and a
    // copy once inside stays inside.
    for (bool grew = true; grew;) {
        grew = false;
        for (const DrawCommand& c : after)
            if (c.scaled && intersects(one, c.bounds) && !contains(one, c.bounds)) {
                SDL_UnionRect(&one, &c.bounds, &one);
                grew = true;
            }
    }
    return {one};
}

} // namespace eng::detail
