#pragma once
// A 200 reply of the game server as the request client hands it on: the HTTP reply and its body,
// decoded once. Everything after the request client (its accept rule, the caller's listener, the
// reply checks) reads the decoded body instead of parsing the text again.
#include "eng/http.h"
#include "eng/json.h"

struct ServerReply {
    const eng::HttpResponse& http;
    // The decoded body; null when it is not JSON.
    eng::Json body;

    static ServerReply decode(const eng::HttpResponse& http) {
        return ServerReply{http, eng::parseJson(http.response).value_or(eng::Json())};
    }
    // The body when it is a JSON map; nullptr otherwise.
    const eng::Json* map() const { return body.is_object() ? &body : nullptr; }
};
