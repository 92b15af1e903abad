// The alert a request shows when its retries are used up.
#include "Module/library/library.h"
#include "Module/network/fnetwork.h"
#include "eng/log.h"

void showConnectionErrorAlert() {
    // A failed request ends any wait: the loading layer goes with it.
    hideModal();
    eng::logWarning(std::string("connection error: ") + kConnectionErrorTitle + " / " + kConnectionErrorMessage);
}
