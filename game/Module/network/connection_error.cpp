// The alert a request shows when its retries are used up.
#include "Module/library/library.h"
#include "Module/network/fnetwork.h"
#include "eng/native_ui.h"

void showConnectionErrorAlert(std::function<void()> afterAlert) {
    // A failed request ends any wait: the loading layer goes with it.
    hideModal();
    // Without afterAlert, dismissing it does nothing further: the request is abandoned.
    eng::nativeUi().showAlert(kConnectionErrorTitle, kConnectionErrorMessage, {kConnectionErrorButton},
                              [afterAlert = std::move(afterAlert)](const eng::AlertEvent& event) {
                                  if (afterAlert && event.action == eng::AlertEvent::Action::Clicked) afterAlert();
                              });
}
