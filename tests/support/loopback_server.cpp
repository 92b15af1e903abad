#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace loopback {

namespace {
std::string lower(std::string s) {
    // tolower is undefined for negative values, so bytes above 127 must pass through unsigned char
    // first.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int listenOnLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("loopback server: no socket");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0, which lets the kernel pick a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        throw std::runtime_error("loopback server cannot listen");
    }
    // Only the bound socket knows which port was picked, so it is read back here.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Takes one complete request off the front of buffer, reading more from fd as needed.
bool readRequest(int fd, std::string& buffer, Request& out) {
    char chunk[8192];
    auto more = [&] {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(n));
        return true;
    };
    size_t headEnd;
    // The buffer may already hold a whole request left over from the previous read, so it is
    // searched before any recv.
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos)
        if (!more()) return false;
    std::string head = buffer.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, which gives the target "/a?b=1" and
    // the path "/a".
    size_t space1 = first.find(' '), space2 = first.rfind(' ');
    if (space1 == std::string::npos || space2 <= space1) return false;
    out.method = first.substr(0, space1);
    out.target = first.substr(space1 + 1, space2 - space1 - 1);
    out.path = out.target.substr(0, out.target.find('?'));
    // Each round starts on the CR LF that ends the previous line; with no header lines lineEnd is
    // npos and the loop is skipped.
    for (size_t pos = lineEnd; pos != std::string::npos && pos < head.size();) {
        pos += 2;
        size_t next = head.find("\r\n", pos);
        std::string line = head.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        if (auto colon = line.find(':'); colon != std::string::npos) {
            size_t value = line.find_first_not_of(' ', colon + 1);
            out.headers[lower(line.substr(0, colon))] = value == std::string::npos ? "" : line.substr(value);
        }
        pos = next;
    }
    size_t length = 0;
    if (auto it = out.headers.find("content-length"); it != out.headers.end()) length = std::stoul(it->second);
    // With headEnd 40 and a 10-byte body, this reads until the buffer holds 54 bytes.
    while (buffer.size() < headEnd + 4 + length)
        if (!more()) return false;
    out.body = buffer.substr(headEnd + 4, length);
    out.raw = buffer.substr(0, headEnd + 4 + length);
    // Bytes past this request belong to the next one on the connection and stay in the buffer.
    buffer.erase(0, headEnd + 4 + length);
    return true;
}

std::string format(const Reply& reply) {
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + (reply.status == 200 ? " OK" : " Status") + "\r\n";
    for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    if (!reply.keepAlive) out += "Connection: close\r\n";
    return out + "\r\n" + reply.body;
}

// Returns the bytes sent: all of them unless the peer went away.
size_t sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the process.
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return sent;
        sent += static_cast<size_t>(n);
    }
    return sent;
}
} // namespace

std::string Request::header(const std::string& name) const {
    auto it = headers.find(lower(name));
    return it == headers.end() ? std::string() : it->second;
}

Server::Server(Handler handler, Options options) : options_(options), handler_(std::move(handler)) {
    listenFd_ = listenOnLoopback(port_);
    // Started last, when the socket is listening and the port is known.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

Server::~Server() {
    {
        std::lock_guard lock(mutex_);
        // Set under the same lock acceptLoop takes: a new connection is either in open_ already
        // and shut down below, or sees the flag and is closed.
        stopping_ = true;
        // Wakes the threads that wait for a kept-alive client's next request.
        for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    stopped_.notify_all();
    ::shutdown(listenFd_, SHUT_RDWR);
    ::close(listenFd_);
    acceptor_.join();
    // Only the acceptor adds to threads_, so the vector is stable once that thread is joined.
    for (auto& t : threads_) t.join();
}

void Server::setHandler(Handler handler) {
    // Waits for a running handler call to end, so a handler must not call this itself.
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

std::string Server::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<Request> Server::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void Server::acceptLoop() {
    while (true) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        ++connections_;
        open_.insert(fd);
        threads_.emplace_back([this, fd] { serve(fd); });
    }
}

void Server::serve(int fd) {
    std::string buffer;
    Request request;
    while (readRequest(fd, buffer, request)) {
        // Numbered before any lock is taken, so with several connections the handler calls and the
        // recorded order may differ from n.
        int n = requestCount_++;
        if (options_.keepRequests) {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        Reply reply;
        {
            // mutex_ is not held here, so a handler may call requests(), which already includes
            // the current request.
            std::lock_guard lock(handlerMutex_);
            if (handler_) reply = handler_(request, n);
        }
        if (reply.action == Reply::Action::Hold) {
            std::unique_lock lock(mutex_);
            stopped_.wait(lock, [this] { return stopping_; });
            break;
        }
        if (reply.action == Reply::Action::Drop) break;
        sendAll(fd, reply.raw.empty() ? format(reply) : reply.raw);
        if (!reply.repeat.empty()) {
            while (true) {
                {
                    std::lock_guard lock(mutex_);
                    if (stopping_) break;
                }
                size_t sent = sendAll(fd, reply.repeat);
                bytesRepeated_ += static_cast<int64_t>(sent);
                // A short count means the client left or the destructor shut the socket down.
                if (sent < reply.repeat.size()) break;
            }
            break;
        }
        // A raw reply ends the connection even when keepAlive is set.
        if (!reply.keepAlive || !reply.raw.empty()) break;
        // readRequest only adds headers, so old ones would otherwise leak into the next request.
        request = Request{};
    }
    // Erasing and closing under one lock keeps the destructor from shutting down a descriptor
    // number that has been reused.
    std::lock_guard lock(mutex_);
    open_.erase(fd);
    ::close(fd);
}

std::multimap<std::string, std::string> multipartFields(const std::string& contentType, const std::string& body) {
    std::multimap<std::string, std::string> fields;
    if (lower(contentType).rfind("multipart/form-data", 0) != 0) return fields;
    size_t at = contentType.find("boundary=");
    if (at == std::string::npos) return fields;
    std::string boundary = contentType.substr(at + 9);
    boundary = boundary.substr(0, boundary.find(';'));
    if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"')
        boundary = boundary.substr(1, boundary.size() - 2);
    const std::string delimiter = "--" + boundary;
    size_t pos = body.find(delimiter);
    while (pos != std::string::npos) {
        pos += delimiter.size();
        if (body.compare(pos, 2, "--") == 0) break;  // the closing delimiter
        pos = body.find("\r\n", pos);
        if (pos == std::string::npos) break;
        size_t headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string::npos) break;
        std::string head = body.substr(pos + 2, headEnd - pos - 2);
        // The line break before a delimiter belongs to the delimiter, so it is left out of the
        // value; searching from headEnd + 4 also finds an empty value.
        size_t next = body.find("\r\n" + delimiter, headEnd + 4);
        if (next == std::string::npos) break;
        std::string name;
        // The leading space keeps filename=" from matching. Lowering the case keeps positions, so
        // the name is cut from the original head, 7 characters after the match.
        if (size_t n = lower(head).find(" name=\""); n != std::string::npos) {
            size_t end = head.find('"', n + 7);
            name = head.substr(n + 7, end == std::string::npos ? std::string::npos : end - n - 7);
        }
        fields.emplace(name, body.substr(headEnd + 4, next - headEnd - 4));
        // Steps over the line break onto the delimiter, where the loop expects to start.
        pos = next + 2;
    }
    return fields;
}

int closedPort() {
    int port = 0;
    int fd = listenOnLoopback(port);
    ::close(fd);
    return port;
}

} // namespace loopback
