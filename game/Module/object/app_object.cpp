/*
 * Holds the teardown list and the boot flag that the AppObject template relies on. Both are
 * function-local statics, so they exist from their first use, whatever the order of static
 * initialisation.
 */
#include "Module/object/app_object.h"

#include <string>
#include <vector>

#include "Module/print/print.h"

namespace app_objects {

namespace {
std::vector<std::function<void()>>& teardowns() {
    static std::vector<std::function<void()>> list;
    return list;
}
bool& bootRequired() {
    static bool required = false;
    return required;
}
} // namespace

void onTeardown(std::function<void()> teardown) { teardowns().push_back(std::move(teardown)); }

void tearDown() {
    // Taken out first: a teardown that registers another one starts the next list.
    std::vector<std::function<void()>> list = std::move(teardowns());
    // A moved-from vector is not guaranteed to be empty.
    teardowns().clear();
    // Newest first, so an object goes before those registered earlier, which it may use.
    for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)();
}

void requireBoot() { bootRequired() = true; }

void madeOnFirstUse(const char* typeName) {
    if (bootRequired()) fatal(std::string("Fatal error : app object read before boot made it: ") + typeName);
}

} // namespace app_objects
