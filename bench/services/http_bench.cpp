// A small POST and its reply on loopback, driven the way the frame loop drives HTTP.
#include <benchmark/benchmark.h>

#include <string>

#include "eng/http.h"
#include "loopback_server.h"

namespace {

// Answers every request on a kept-alive connection with a short JSON body.
loopback::Reply shortJson(const loopback::Request&, int) {
    loopback::Reply reply = loopback::Reply::answer(200, "{\"result\":true,\"item\":3}");
    reply.keepAlive = true;
    return reply;
}

void HttpLoopbackRoundTrip(benchmark::State& state) {
    loopback::Server server(shortJson, {.keepRequests = false});
    eng::HttpRequest request;
    request.method = "POST";
    request.url = server.url("/user/init.php");
    request.headers = {{"Content-Type", "multipart/form-data; boundary=MPFD-x"}};
    request.body = std::string(400, 'x');
    for (auto _ : state) {
        bool done = false;
        eng::http().request(request, [&](const eng::HttpResponse& r) { done = r.status == 200; });
        while (!done) {
            eng::http().waitForActivity(100);
            eng::http().poll();
        }
    }
    eng::http().cancelAll();
}
BENCHMARK(HttpLoopbackRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace
