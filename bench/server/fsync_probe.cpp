// The disk's own fsync latency, for reading the spend benchmark's tail: appends 16 KiB and
// fdatasyncs, N times, in a file under the given folder (the same file system as the database),
// and prints one line: "FSYNC n=... p50_ms=... p99_ms=... max_ms=...".
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : ".";
    int n = argc > 2 ? std::atoi(argv[2]) : 2000;
    std::string path = dir + "/fsync-probe.bin";
    int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0) {
        std::perror("open");
        return 1;
    }
    std::vector<char> block(16384, 'x');
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Wrap at 4 MiB, like a WAL that is reused from its start after each checkpoint.
        off_t off = static_cast<off_t>(i % 256) * static_cast<off_t>(block.size());
        auto t0 = std::chrono::steady_clock::now();
        if (pwrite(fd, block.data(), block.size(), off) != static_cast<ssize_t>(block.size()) || fdatasync(fd) != 0) {
            std::perror("write");
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    close(fd);
    unlink(path.c_str());
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size())))]; };
    std::printf("FSYNC n=%d p50_ms=%.3f p99_ms=%.3f max_ms=%.3f\n", n, at(0.5), at(0.99), ms.back());
    return 0;
}
