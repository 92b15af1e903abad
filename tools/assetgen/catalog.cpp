/*
 * Builds two separate picture lists, handing an empty catalog through the add functions in turn;
 * fullCatalog does not call addServerPictures.
 */
#include "catalog.h"

namespace assetgen {

Catalog fullCatalog() {
    Catalog c;
    addLaunchPictures(c);
    addHomePictures(c);
    addFieldPictures(c);
    addStoryPictures(c);
    addAlbumAndShopPictures(c);
    addDigitPictures(c);
    addTutorialPictures(c);
    addAdPictures(c);
    return c;
}

Catalog serverCatalog() {
    Catalog c;
    addServerPictures(c);
    return c;
}

}  // namespace assetgen
