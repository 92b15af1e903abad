// The desktop ships every file beside the program: nothing comes later.
#include "storage/late_files.h"

namespace eng::detail {

LateFiles* platformLateFiles() { return nullptr; }

} // namespace eng::detail
