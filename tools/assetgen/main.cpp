// bloomreap-assetgen: draws every picture of the game into assets/, or a contact sheet of them.
//   bloomreap-assetgen ASSETS_DIR [--only SUBSTRING]
//   bloomreap-assetgen --contact-sheet ASSETS_DIR OUT.png
//   bloomreap-assetgen --side-by-side OUT.jpg SHOT.png...   (screenshots in columns, labelled)
//   bloomreap-assetgen --server-pictures SERVER_WWW_DIR      (the pictures the game server serves)
#include <cstdio>
#include <cstring>
#include <string>

#include "catalog.h"
#include "contact_sheet.h"
#include "image_io.h"

using namespace assetgen;

namespace {

// Draws each matching picture on its own surface and saves it. The return value is the process
// exit code: the first failed write ends the run with 1, and pictures saved before it stay on
// disk.
int generate(const Catalog& catalog, const std::filesystem::path& root, const std::string& only) {
    int written = 0;
    for (const Picture& p : catalog) {
        // An empty filter lets everything through; otherwise the text may occur anywhere in the
        // path.
        if (!only.empty() && p.path.find(only) == std::string::npos) continue;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
        cairo_t* cr = cairo_create(s);
        p.draw(cr, p.width, p.height);
        // The context is finished before the writers read the surface's pixels.
        cairo_destroy(cr);
        const auto file = root / p.path;
        // Only ".jpg" selects JPEG here; any other extension is written as PNG.
        const bool jpeg = file.extension() == ".jpg";
        const bool ok = jpeg ? writeJpeg(s, file, 88) : writePng(s, file);
        cairo_surface_destroy(s);
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("%d pictures written under %s\n", written, root.c_str());
    return 0;
}

}  // namespace

// Forms are told apart by argument count plus a flag at a fixed position. Two forms take four
// arguments, with the flag at argv[1] or argv[2]. Arguments that fit no form print the usage and
// return 2, distinct from the 1 of a failed write.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--contact-sheet") == 0) return writeContactSheet(argv[2], argv[3]);
    // Needs at least one screenshot; everything from argv[3] on is taken as one.
    if (argc >= 4 && std::strcmp(argv[1], "--side-by-side") == 0)
        return writeSideBySide(argv[2], std::vector<std::filesystem::path>(argv + 3, argv + argc));
    if (argc == 3 && std::strcmp(argv[1], "--server-pictures") == 0) return generate(serverCatalog(), argv[2], "");
    if (argc == 2) return generate(fullCatalog(), argv[1], "");
    if (argc == 4 && std::strcmp(argv[2], "--only") == 0) return generate(fullCatalog(), argv[1], argv[3]);
    std::fprintf(stderr,
                 "usage: %s ASSETS_DIR [--only SUBSTRING]\n"
                 "       %s --contact-sheet ASSETS_DIR OUT.png\n"
                 "       %s --side-by-side OUT.jpg SHOT.png...\n"
                 "       %s --server-pictures SERVER_WWW_DIR\n",
                 argv[0], argv[0], argv[0], argv[0]);
    return 2;
}
