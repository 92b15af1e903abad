#include "storage/read_record.h"

#include <cstdio>
#include <cstdlib>

namespace eng::detail {

void recordRead(const std::filesystem::path& file) {
    static std::FILE* record = [] {
        const char* target = std::getenv("BLOOMREAP_RECORD_READS");
        return target && *target ? std::fopen(target, "a") : nullptr;
    }();
    if (!record) return;
    // Flushed at once: the record is read after the run, however it ended.
    std::fprintf(record, "%s\n", file.string().c_str());
    std::fflush(record);
}

} // namespace eng::detail
