/*
 * Puts many image files onto one raster sheet for viewing by eye, either every picture under a
 * folder in an eight-column grid or a given list in one row of equal-width columns. Both writers
 * work out the sheet's size first, start from blankSheet, then read, draw and release one picture
 * at a time, so only one is held in memory beside the sheet. A picture that cannot be read is
 * marked in its place and does not stop the run. The return value is 0 on success and 1 on
 * failure.
 */
#include "contact_sheet.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "image_io.h"
#include "paint.h"

namespace assetgen {

namespace {
// A drawing context on the sheet, painted in the sheets' pale grey.
cairo_t* blankSheet(cairo_surface_t* sheet) {
    // The caller owns the returned context and must destroy it; the surface stays the caller's
    // own.
    cairo_t* cr = cairo_create(sheet);
    setColor(cr, hex(0xf4f1f4));
    cairo_paint(cr);
    return cr;
}
}  // namespace

// Extensions are matched exactly, so ".PNG" or ".jpeg" is passed over. The directory iterator
// throws if the folder cannot be opened.
int writeContactSheet(const std::filesystem::path& assets, const std::filesystem::path& out) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(assets)) {
        const auto ext = e.path().extension();
        if (e.is_regular_file() && (ext == ".png" || ext == ".jpg")) files.push_back(e.path());
    }
    // Directory order is unspecified; sorting keeps the cells in the same place from run to run.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no pictures under %s\n", assets.c_str());
        return 1;
    }
    // Each picture gets a cell of the same size; big ones are scaled down, small ones stay 1:1.
    const int cell = 220, label = 44, columns = 8;
    // Rounds up: 17 files give (17 + 7) / 8 = 3 rows. The extra 60 in the height is the title's
    // band.
    const int rows = static_cast<int>((files.size() + columns - 1) / columns);
    const int width = columns * cell, height = rows * (cell + label) + 60;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = blankSheet(sheet);
    TextStyle head;
    head.px = 26;
    text(cr, "Bloomreap pictures (" + std::to_string(files.size()) + ")", width / 2.0, 30, head);
    for (size_t i = 0; i < files.size(); ++i) {
        // Picture 10 lands in column 2, row 1: x0 = 440, y0 = 60 + 264 = 324.
        const double x0 = static_cast<double>(i % columns) * cell;
        const double y0 = 60.0 + static_cast<double>(i / columns) * (cell + label);
        // checkerboard so transparent pictures show their edges
        for (int cy = 0; cy < cell - 10; cy += 10)
            for (int cx = 0; cx < cell - 10; cx += 10) {
                cairo_rectangle(cr, x0 + 5 + cx, y0 + 5 + cy, 10, 10);
                setColor(cr, ((cx + cy) / 10) % 2 ? hex(0xdcd8dc) : hex(0xffffff));
                cairo_fill(cr);
            }
        cairo_surface_t* img = readImage(files[i]);
        std::string name = std::filesystem::relative(files[i], assets).string();
        if (img) {
            // The longer side decides the scale: 640 x 1136 gets 206 / 1136, about 0.18, and 30 x
            // 30 stops at 4.
            const int w = cairo_image_surface_get_width(img), h = cairo_image_surface_get_height(img);
            // small pictures are enlarged (up to 4x) so their details can be judged
            const double k = std::min(4.0, (cell - 14.0) / std::max(w, h));
            cairo_save(cr);
            cairo_translate(cr, x0 + (cell - w * k) / 2, y0 + (cell - h * k) / 2);
            cairo_scale(cr, k, k);
            cairo_set_source_surface(cr, img, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            name += "  " + std::to_string(w) + "x" + std::to_string(h);
            cairo_surface_destroy(img);
        } else {
            name += "  (unreadable)";
        }
        TextStyle st;
        st.px = 13;
        st.bold = false;
        st.wrapWidth = cell - 8;
        st.fill = hex(0x333333);
        text(cr, name, x0 + cell / 2.0, y0 + cell + label / 2.0 - 6, st);
    }
    // The context goes first; the surface has its own reference and is still needed for writing.
    cairo_destroy(cr);
    const bool ok = writePng(sheet, out);
    cairo_surface_destroy(sheet);
    if (ok) std::printf("contact sheet of %zu pictures: %s\n", files.size(), out.c_str());
    return ok ? 0 : 1;
}

}  // namespace assetgen

namespace assetgen {

// Three shots give a sheet of 3 * 328 + 8 = 992 by 741. An empty list still writes a sheet, 8
// wide.
int writeSideBySide(const std::filesystem::path& out, const std::vector<std::filesystem::path>& shots) {
    const int column = 320, label = 40, gap = 8, tallest = 1386 / 2;
    const int width = static_cast<int>(shots.size()) * (column + gap) + gap, height = tallest + label + gap;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = blankSheet(sheet);
    TextStyle caption;
    caption.px = 18;
    for (size_t i = 0; i < shots.size(); ++i) {
        const double x0 = gap + static_cast<double>(i) * (column + gap);
        text(cr, shots[i].stem().string(), x0 + column / 2.0, label / 2.0, caption);
        cairo_surface_t* shot = readImage(shots[i]);
        if (!shot) {
            setColor(cr, hex(0xc8c4c8));
            cairo_rectangle(cr, x0, label, column, tallest);
            cairo_fill(cr);
            continue;
        }
        // Only the width sets the scale, so 640 x 1386 fills the 693 exactly and 640 x 1136 ends
        // at 568, with ground below.
        const double scale = double(column) / cairo_image_surface_get_width(shot);
        cairo_save(cr);
        cairo_translate(cr, x0, label);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, shot, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(shot);
    }
    cairo_destroy(cr);
    // Any extension other than exactly ".png" is written as JPEG.
    const bool ok = out.extension() == ".png" ? writePng(sheet, out) : writeJpeg(sheet, out, 82);
    cairo_surface_destroy(sheet);
    if (!ok) std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return ok ? 0 : 1;
}

}  // namespace assetgen
