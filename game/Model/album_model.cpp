/*
 * Hands out the album model through AppObject, for shared use.
 */
#include "Model/album_model.h"

#include "Module/object/app_object.h"

AlbumModel& album_model() { return AppObject<AlbumModel>::get(); }
