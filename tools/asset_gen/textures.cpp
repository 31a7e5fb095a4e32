// Ground, wall and water textures: 256 x 256 PNG, tiling seamlessly in both directions.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "tools/asset_gen/catalogue.h"
#include "tools/asset_gen/image_files.h"
#include "tools/asset_gen/random.h"
#include "tools/asset_gen/shapes.h"

namespace assets {

namespace {

// Computes each texture as a function from a position (u, v) to a colour, which png() samples once
// per pixel and packs into bytes. Surface variation comes from fractal(), which sums lattices of
// random values that wrap at their edges, and regular patterns repeat a whole number of times, so
// opposite edges meet. addTextures() registers one callback per image; each builds its noise and
// random tables first and then reads them for every pixel.
constexpr int kSize = 256;

// Value noise on a lattice of `cells` per side that wraps, so the texture tiles.
class TilingNoise {
  public:
    TilingNoise(int cells, std::uint32_t seed) : cells_(cells), values_(static_cast<size_t>(cells * cells)) {
        Random r(seed);
        for (float& v : values_) v = r.unit();
    }
    // Blends the four surrounding lattice values. The fractions are eased first, 0.25 becoming
    // about 0.156, so the slope is zero at lattice points and no grid lines show.
    float at(float u, float v) const {  // u, v in [0, 1)
        float x = u * static_cast<float>(cells_), y = v * static_cast<float>(cells_);
        int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        auto c = [&](int i, int j) {
            // For u near 1 the right-hand neighbour has index cells_, which wraps to 0 and so
            // matches the tile's left edge. Adding cells_ before the second modulo also brings
            // negative indices into range.
            i = ((i % cells_) + cells_) % cells_;
            j = ((j % cells_) + cells_) % cells_;
            return values_[static_cast<size_t>(j * cells_ + i)];
        };
        float a = c(x0, y0) + (c(x0 + 1, y0) - c(x0, y0)) * fx;
        float b = c(x0, y0 + 1) + (c(x0 + 1, y0 + 1) - c(x0, y0 + 1)) * fx;
        return a + (b - a) * fy;
    }

  private:
    int cells_;
    std::vector<float> values_;
};

// Octaves of tiling noise, about 0..1.
float fractal(const std::vector<TilingNoise>& octaves, float u, float v) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (const TilingNoise& n : octaves) {
        sum += amp * n.at(u, v);
        norm += amp;
        amp *= 0.5f;
    }
    return sum / norm;
}

// Each octave doubles the cell count, 4, 8, 16, 32 and 64 by default, so all of them stay whole
// and tile. The seeds are spaced apart to give each octave its own lattice.
std::vector<TilingNoise> octaves(std::uint32_t seed, int first = 4, int count = 5) {
    std::vector<TilingNoise> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(first << i, seed + static_cast<std::uint32_t>(i) * 7919u);
    return out;
}

Bytes png(const std::function<vec3(float u, float v)>& pixel) {
    std::vector<std::uint8_t> rgbData(kSize * kSize * 3);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Sampling at pixel centres keeps u and v strictly between 0 and 1. The clamp must
            // come before the conversion, since a colour above 1 would not fit a byte.
            vec3 c = glm::clamp(
                pixel((static_cast<float>(x) + 0.5f) / kSize, (static_cast<float>(y) + 0.5f) / kSize),
                vec3(0), vec3(1));
            for (int k = 0; k < 3; ++k)
                rgbData[static_cast<size_t>((y * kSize + x) * 3 + k)] =
                    static_cast<std::uint8_t>(std::lround(c[k] * 255));
        }
    return pngFile(kSize, kSize, rgbData);
}

vec3 asphaltAt(const std::vector<TilingNoise>& n, const std::vector<TilingNoise>& grit, float u, float v) {
    float base = 0.2f + 0.06f * fractal(n, u, v);
    float g = fractal(grit, u, v);
    base += 0.1f * (g - 0.5f);
    return vec3(base, base, base * 1.04f);
}

// A whole lane pair across u: solid white edges, a dashed white middle line along v.
vec3 roadAt(const std::vector<TilingNoise>& n, const std::vector<TilingNoise>& grit, float u, float v) {
    vec3 c = asphaltAt(n, grit, u, v);
    // The coordinates are swapped so that the wear in the paint does not follow the grain of the
    // asphalt below it.
    float wear = 0.75f + 0.25f * fractal(grit, v, u);
    bool edge = (u > 0.04f && u < 0.07f) || (u > 0.93f && u < 0.96f);
    // Doubling v gives two dashes per tile, each a little over a quarter of its length.
    bool middle = u > 0.488f && u < 0.512f && std::fmod(v * 2, 1.0f) < 0.55f;
    if (edge || middle) c = glm::mix(c, vec3(0.92f), wear);
    return c;
}

}  // namespace

void addTextures(Catalogue& c) {
    c.addFile("textures/asphalt.png", [] {
        auto n = octaves(11), grit = octaves(12, 64, 2);
        return png([&](float u, float v) { return asphaltAt(n, grit, u, v); });
    });
    c.addFile("textures/road.png", [] {
        // The same seeds as the plain asphalt, so the two surfaces match.
        auto n = octaves(11), grit = octaves(12, 64, 2);
        return png([&](float u, float v) { return roadAt(n, grit, u, v); });
    });
    c.addFile("textures/pavement.png", [] {
        auto n = octaves(21, 8, 4);
        Random r(22);
        float shade[16];
        // One shade per slab is drawn up front, so all pixels of a slab agree.
        for (float& s : shade) s = 0.9f + 0.1f * r.unit();
        return png([&](float u, float v) {
            int i = static_cast<int>(u * 4), j = static_cast<int>(v * 4);
            float fu = u * 4 - static_cast<float>(i), fv = v * 4 - static_cast<float>(j);
            // Each slab carries half of the joint on every side, so the joint is also whole where
            // two tiles meet.
            bool grout = fu < 0.03f || fu > 0.97f || fv < 0.03f || fv > 0.97f;
            float g = 0.58f + 0.1f * fractal(n, u, v);
            vec3 slab = vec3(g, g * 0.98f, g * 0.94f) * shade[j * 4 + i];
            return grout ? vec3(0.32f, 0.31f, 0.3f) : slab;
        });
    });
    c.addFile("textures/grass.png", [] {
        auto n = octaves(31, 4, 4), blades = octaves(32, 64, 2);
        return png([&](float u, float v) {
            float a = fractal(n, u, v), b = fractal(blades, u, v);
            // The broad noise moves all three channels together, while the fine blades change only
            // the green.
            return vec3(0.22f + 0.1f * a, 0.45f + 0.15f * a + 0.12f * (b - 0.5f), 0.16f + 0.05f * a);
        });
    });
    c.addFile("textures/facade.png", [] {
        auto n = octaves(41, 8, 4);
        Random r(42);
        bool lit[16];
        for (bool& l : lit) l = r.unit() < 0.25f;
        return png([&](float u, float v) {
            // 4 x 4 windows; v runs down the image.
            int i = static_cast<int>(u * 4), j = static_cast<int>(v * 4);
            float fu = u * 4 - static_cast<float>(i), fv = v * 4 - static_cast<float>(j);
            float w = 0.8f + 0.2f * fractal(n, u, v);
            vec3 wall = rgb(0xC9B8A0) * w;
            bool frame = fu > 0.18f && fu < 0.82f && fv > 0.2f && fv < 0.8f;
            // The glass lies inside the frame's rectangle, so it has to be tested first below;
            // otherwise the frame would cover it.
            bool glass = fu > 0.22f && fu < 0.78f && fv > 0.24f && fv < 0.76f;
            bool sill = fu > 0.15f && fu < 0.85f && fv > 0.8f && fv < 0.85f;
            if (glass) {
                if (lit[j * 4 + i]) return rgb(0xF2D890);
                // The sheen fades down the pane, with a brighter diagonal streak across it.
                float sheen = 0.15f * (1 - fv) + (fu + fv > 1.0f && fu + fv < 1.15f ? 0.12f : 0);
                return rgb(0x3A5670) + vec3(sheen);
            }
            if (frame) return vec3(0.92f);
            if (sill) return wall * 0.75f;
            return wall;
        });
    });
    c.addFile("textures/water.png", [] {
        auto n = octaves(51, 4, 4);
        // Waves of whole cycles across the tile, so it repeats; their crests catch the light.
        const struct {
            float a, b, phase, amp;
        } waves[] = {{3, 1, 0.3f, 1},
                     {-2, 3, 1.7f, 0.8f},
                     {5, -2, 2.9f, 0.5f},
                     {1, 6, 4.1f, 0.4f},
                     {-7, -4, 0.9f, 0.3f}};
        return png([&](float u, float v) {
            float h = 0;
            // The amplitudes add up to 3, so h stays within -3 and 3 and only the tops above 1.4
            // become crests. The a and b of each wave must be whole numbers.
            for (const auto& w : waves) h += w.amp * std::sin(6.2831853f * (w.a * u + w.b * v) + w.phase);
            float a = fractal(n, u, v);
            float crest = std::max(0.0f, h - 1.4f) * 0.35f;
            return vec3(0.1f + 0.05f * a, 0.32f + 0.1f * a + 0.03f * h, 0.5f + 0.12f * a + 0.03f * h) +
                   vec3(crest);
        });
    });
    c.addFile("textures/belt.png", [] {
        auto n = octaves(61, 8, 3);
        return png([&](float u, float v) {
            // Sixteen ridges cross the tile, each 16 pixels long with its first 3 darkened.
            float ridge = std::fmod(v * 16, 1.0f) < 0.18f ? 0.6f : 1.0f;
            float g = (0.16f + 0.05f * fractal(n, u, v)) * ridge;
            return vec3(g);
        });
    });
}

}  // namespace assets
