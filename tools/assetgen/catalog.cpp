#include "catalog.h"

namespace assetgen {

Catalog fullCatalog() {
    Catalog c;
    addLaunchPictures(c);
    addHomePictures(c);
    return c;
}

}  // namespace assetgen
