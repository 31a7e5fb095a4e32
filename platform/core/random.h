// The one seeded random source: the same seed plays the same game.
#pragma once

#include <cstdint>
#include <random>

namespace platform {

class Random {
  public:
    explicit Random(uint64_t seed = 1) { setSeed(seed); }
    void setSeed(uint64_t seed) {
        engine_.seed(seed);
        seed_ = seed;
    }
    uint64_t seed() const { return seed_; }
    // [min, maxExclusive); min when the range is empty.
    int range(int min, int maxExclusive);
    // [min, max], both ends included.
    float range(float min, float max);
    // [0, 1].
    float value();

  private:
    std::mt19937_64 engine_;
    uint64_t seed_ = 1;
};

Random& random();

}  // namespace platform
