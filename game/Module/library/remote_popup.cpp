/*
 * Writes the given value to the debug output, nothing more.
 */
#include "Module/library/library.h"
#include "Module/print/print.h"

void showRemotePopup(const eng::Json& url) { print("showRemotePopup", url); }
