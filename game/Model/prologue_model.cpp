/*
 * Collects the prologue's page texts on the first call and hands out a reference to the same list
 * from then on.
 */
#include "Model/prologue_model.h"

#include "Model/story_file.h"
#include "Module/object/app_object.h"

const std::vector<std::string>& PrologueModel::data() {
    if (loaded_) return data_;
    // Set before the read, so a file that can't be read leaves an empty list and isn't tried again
    // on every call.
    loaded_ = true;
    data_.clear();
    if (auto file = readStoryFile(kFileName))
        for (const eng::Json& row : *file)
            if (row.is_array() && row.size() >= 4 && row[3].is_string()) data_.push_back(row[3].get<std::string>());
    return data_;
}

PrologueModel& prologue_model() { return AppObject<PrologueModel>::get(); }
