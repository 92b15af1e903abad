#pragma once
// What the phone-service stand-ins did, for the driver's dump: scheduled and fired notifications,
// analytics events, adverts on screen and posts sent.
#include "eng/json.h"

namespace eng::detail {
void addServiceReports(Json& reports);
}
