#pragma once
// Every picture the game ships, with its path under assets/, its size and the code that draws it.
#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

namespace assetgen {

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

Catalog fullCatalog();

}  // namespace assetgen
