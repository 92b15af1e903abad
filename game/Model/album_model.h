#pragma once
// The album's model: it holds no list of its own; getList tells the album view to build its
// cells from the save file.
#include "Module/object/object.h"

class AlbumModel : public EventObject {
public:
    static constexpr const char* kGetListFinish = "album_model-getList-finish";
    void init() {}
    void getList() { dispatchEvent(Event(kGetListFinish)); }
};

AlbumModel& album_model();
