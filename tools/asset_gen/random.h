// A small seeded generator, the same on every machine, so generated files never change between runs.
#pragma once

#include <cstdint>

namespace assets {

class Random {
  public:
    explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
    std::uint32_t next() {
        std::uint32_t x = state_;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return state_ = x;
    }
    float unit() { return static_cast<float>(next() >> 8) / 16777216.0f; }  // [0, 1)
    float signedUnit() { return unit() * 2 - 1; }                           // [-1, 1)

  private:
    std::uint32_t state_;
};

}  // namespace assets
