// Merged static geometry for the generator: quads and boxes with per-vertex colours and world-scaled uvs,
// written as OBJ text that the game's mesh loader reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/citygen/layout.h"

namespace citygen {

class MeshBuilder {
  public:
    // Corners o, o+du, o+du+dv, o+dv facing `normal`; uvs are (along du, along dv) in metres / `uvMetres`.
    void quad(Vec3 o, Vec3 du, Vec3 dv, Vec3 normal, Color c, Vec2 uvMetres = Vec2(1),
              Vec2 uvStart = Vec2(0));
    // An axis-aligned box from `lo` to `hi`; `bottom` false leaves out its underside.
    void box(Vec3 lo, Vec3 hi, Color c, bool bottom = false);
    // Walls of a box, textured one facade tile per `tile` metres (bay width, storey height).
    void walls(Vec3 lo, Vec3 hi, Color c, Vec2 tile);
    // A flat strip on the ground from a to b, `width` wide, `lift` above `y`.
    void strip(Vec2 a, Vec2 b, float width, float y, Color c);
    // An upright prism of `sides` faces, radius r from y0 to y1 (tapering to r1 at the top).
    void prism(Vec3 base, float r0, float r1, float height, int sides, Color c);

    bool empty() const { return indices_.empty(); }
    size_t vertexCount() const { return pos_.size(); }
    std::string obj(const std::string& comment) const;

  private:
    std::vector<Vec3> pos_, nrm_;
    std::vector<Vec2> uv_;
    std::vector<Color> col_;
    std::vector<uint32_t> indices_;
};

// Deterministic numbers from a seed, the same on every machine.
class Rng {
  public:
    explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t next() {
        s_ += 0x9E3779B97F4A7C15ull;
        uint64_t z = s_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float value() { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24); }  // [0, 1)
    float range(float lo, float hi) { return lo + (hi - lo) * value(); }
    int pick(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }

  private:
    uint64_t s_;
};

}  // namespace citygen
