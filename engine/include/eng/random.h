#pragma once
// The seedable generator behind every random choice of the game, so a seeded run repeats exactly.
#include <cstdint>
#include <random>

namespace eng {

class Random {
public:
    static Random& instance();
    void seed(uint64_t value);
    // A whole number in [low, high], both included.
    int64_t range(int64_t low, int64_t high);
    // A number in [0, 1).
    double unit();

private:
    std::mt19937_64 engine_{std::random_device{}()};
};

inline Random& random() { return Random::instance(); }

} // namespace eng
