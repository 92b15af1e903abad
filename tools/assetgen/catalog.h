#pragma once
// Every picture the game ships, with its path under assets/, its size and the code that draws it.
#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

namespace assetgen {

// Backgrounds and full-screen panels are placed by their top-left corner and laid out for 640 x 1136;
// they are drawn this tall so a 19.5 : 9 phone (640 x 1386 content units) shows no bar under them.
// What the layout places from the top stays where it was; below 1136 they only continue their ground.
inline constexpr int kDesignHeight = 1136;
inline constexpr int kTallHeight = 1386;

struct Picture {
    std::string path;  // relative to assets/, e.g. "Images/play/bg.png"
    int width, height;
    std::function<void(cairo_t*, int, int)> draw;
};

using Catalog = std::vector<Picture>;

void addLaunchPictures(Catalog& c);
void addHomePictures(Catalog& c);
void addFieldPictures(Catalog& c);
void addStoryPictures(Catalog& c);
void addAlbumAndShopPictures(Catalog& c);
void addDigitPictures(Catalog& c);
void addTutorialPictures(Catalog& c);
void addAdPictures(Catalog& c);
void addServerPictures(Catalog& c);

Catalog fullCatalog();

// Pictures the game server ships (paths relative to server/www/), such as the shop offer's icon.
Catalog serverCatalog();

}  // namespace assetgen
