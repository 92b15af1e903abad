#include "Model/album_model.h"

AlbumModel& album_model() {
    static AlbumModel* model = new AlbumModel();
    return *model;
}
