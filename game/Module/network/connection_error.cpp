// The alert a request shows when its retries are used up.
#include "Module/library/library.h"
#include "Module/network/fnetwork.h"
#include "eng/native_ui.h"

void showConnectionErrorAlert() {
    // A failed request ends any wait: the loading layer goes with it.
    hideModal();
    // Dismissing it does nothing further: the request is abandoned.
    eng::nativeUi().showAlert(kConnectionErrorTitle, kConnectionErrorMessage, {kConnectionErrorButton});
}
