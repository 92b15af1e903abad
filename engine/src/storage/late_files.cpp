/*
 * Picks the replacement late files while one is set, otherwise the platform's; the stored pointer
 * is not owned.
 */
#include "storage/late_files.h"

namespace eng::detail {

namespace {
LateFiles*& replacement() {
    static LateFiles* files = nullptr;
    return files;
}
} // namespace

LateFiles* lateFiles() { return replacement() ? replacement() : platformLateFiles(); }

void replaceLateFiles(LateFiles* files) { replacement() = files; }

} // namespace eng::detail
