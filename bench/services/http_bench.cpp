// A small POST and its reply on loopback, driven the way the frame loop drives HTTP.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>

#include "eng/http.h"

namespace {

// Answers every request on a kept-alive connection with a short JSON body.
class LoopbackServer {
public:
    LoopbackServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 4);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~LoopbackServer() {
        // The client keeps its connection open: end it too, so the server thread returns.
        if (int client = client_.load(); client >= 0) ::shutdown(client, SHUT_RDWR);
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/user/init.php"; }

private:
    void run() {
        while (true) {
            int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) return;
            client_ = client;
            std::string data;
            char buffer[8192];
            while (true) {
                ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                data.append(buffer, static_cast<size_t>(n));
                // One reply per complete request (headers plus Content-Length bytes).
                while (true) {
                    size_t end = data.find("\r\n\r\n");
                    if (end == std::string::npos) break;
                    size_t lengthAt = data.find("Content-Length: ");
                    size_t bodyLength = lengthAt < end ? std::stoul(data.substr(lengthAt + 16)) : 0;
                    if (data.size() < end + 4 + bodyLength) break;
                    data.erase(0, end + 4 + bodyLength);
                    static const std::string body = "{\"result\":true,\"item\":3}";
                    static const std::string reply =
                        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
                    ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
                }
            }
            client_ = -1;
            ::close(client);
        }
    }
    int fd_ = -1;
    std::atomic<int> client_{-1};
    int port_ = 0;
    std::thread thread_;
};

void HttpLoopbackRoundTrip(benchmark::State& state) {
    LoopbackServer server;
    eng::HttpRequest request;
    request.method = "POST";
    request.url = server.url();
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
