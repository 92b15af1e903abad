#include "eng/random.h"

#include <utility>

namespace eng {

Random& Random::instance() {
    // Never destroyed: other singletons may still call it while the program exits.
    static Random* random = new Random;
    return *random;
}

void Random::seed(uint64_t value) { engine_.seed(value); }

int64_t Random::range(int64_t low, int64_t high) {
    if (high < low) std::swap(low, high);
    return std::uniform_int_distribution<int64_t>(low, high)(engine_);
}

double Random::unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

} // namespace eng
