// The loading layer: a spinner panel shown while the server is asked. It never blocks taps.
#include "Module/library/library.h"

namespace {
bool gShown = false;
}

void showModal() { gShown = true; }
void hideModal() { gShown = false; }
bool isModalShown() { return gShown; }
