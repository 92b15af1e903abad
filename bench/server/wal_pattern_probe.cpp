// The disk under the server's WAL pattern, without SQLite: one thread writes a commit of BYTES every
// GAP microseconds into a 64 MiB file that it rewrites from its start (as the WAL does after each
// restart), and SYNCERS threads fdatasync whenever something new was written, each beside the others
// (as the store's syncers do). Prints one line with the fsyncs' p50 and mean, for reading the WAL
// fsync that the spend benchmark's STORE line reports.
//
//   wal_pattern_probe DIR [BYTES] [GAP_US] [SYNCERS] [SECONDS]   (defaults: 24720 170 2 4)
//
// 24,720 bytes are six WAL frames of a 4 KiB page (4,120 bytes each): every commit then ends inside a
// page of the file, which the next commit writes again; 24,576 bytes are whole pages, for comparison.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr off_t kFileBytes = 64 << 20;
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [BYTES] [GAP_US] [SYNCERS] [SECONDS]\n", argv[0]);
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/wal-pattern-probe.bin";
    const size_t bytes = argc > 2 ? static_cast<size_t>(std::atol(argv[2])) : 24720;
    const int gapMicros = argc > 3 ? std::atoi(argv[3]) : 170;
    const int syncers = argc > 4 ? std::max(1, std::atoi(argv[4])) : 2;
    const int seconds = argc > 5 ? std::max(1, std::atoi(argv[5])) : 4;
    if (bytes == 0 || static_cast<off_t>(bytes) >= kFileBytes) {
        std::fprintf(stderr, "BYTES must be between 1 and %lld\n", static_cast<long long>(kFileBytes) - 1);
        return 2;
    }
    int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0644);
    if (fd < 0) {
        std::perror("open");
        return 1;
    }
    // The whole file written once first: the measured writes rewrite it and never change its size,
    // like a WAL after its first cycle.
    std::vector<char> zeros(1 << 20, 0);
    for (off_t at = 0; at < kFileBytes; at += static_cast<off_t>(zeros.size()))
        if (pwrite(fd, zeros.data(), zeros.size(), at) != static_cast<ssize_t>(zeros.size())) {
            std::perror("write");
            return 1;
        }
    fdatasync(fd);

    std::atomic<long> written{0}, synced{0};
    std::atomic<bool> stop{false}, failed{false};
    std::mutex timesMutex;
    std::vector<double> ms;
    std::vector<std::thread> threads;
    for (int s = 0; s < syncers; ++s)
        threads.emplace_back([&] {
            std::vector<double> mine;
            while (!stop.load()) {
                const long w = written.load();
                if (w <= synced.load()) {
                    std::this_thread::yield();
                    continue;
                }
                const auto t0 = Clock::now();
                if (fdatasync(fd) != 0) failed = true;
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                long cur = synced.load();
                while (w > cur && !synced.compare_exchange_weak(cur, w)) {
                }
            }
            std::lock_guard lock(timesMutex);
            ms.insert(ms.end(), mine.begin(), mine.end());
        });

    std::vector<char> commit(bytes, 'w');
    off_t offset = 0;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end && !failed.load()) {
        if (pwrite(fd, commit.data(), commit.size(), offset) != static_cast<ssize_t>(commit.size())) failed = true;
        offset += static_cast<off_t>(bytes);
        if (offset + static_cast<off_t>(bytes) > kFileBytes) offset = 0;
        written.fetch_add(1);
        const auto until = Clock::now() + std::chrono::microseconds(gapMicros);
        while (Clock::now() < until) {
        }
    }
    stop = true;
    for (auto& t : threads) t.join();
    close(fd);
    unlink(path.c_str());
    if (failed.load() || ms.empty()) {
        std::fprintf(stderr, "a write or an fsync failed\n");
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    std::printf("WALPATTERN bytes=%zu gap_us=%d syncers=%d commits=%ld fsyncs=%zu p50_ms=%.3f mean_ms=%.3f\n", bytes,
                gapMicros, syncers, written.load(), ms.size(), ms[ms.size() / 2], sum / static_cast<double>(ms.size()));
    return 0;
}
