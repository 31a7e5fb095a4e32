#include "tools/citygen/textures.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "tools/citygen/mesh_builder.h"

namespace citygen {

void Image::set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    rgb[i] = r, rgb[i + 1] = g, rgb[i + 2] = b;
}

std::string encodePng(const Image& image) {
    std::string out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            static_cast<std::string*>(ctx)->append(static_cast<char*>(data), static_cast<size_t>(size));
        },
        &out, image.width, image.height, 3, image.rgb.data(), image.width * 3);
    return out;
}

std::string asphaltTexture(unsigned seed) {
    Image img{128, 128, std::vector<uint8_t>(128 * 128 * 3)};
    Rng rng(seed + 7);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            int v = 62 + static_cast<int>(rng.value() * 22);
            if (rng.value() < 0.03f) v += 30;  // pale stones in the mix
            auto c = static_cast<uint8_t>(v);
            img.set(x, y, c, c, static_cast<uint8_t>(v + 3));
        }
    return encodePng(img);
}

std::string facadeTexture() {
    // One bay 4 m wide and one storey 3.5 m high: wall, a window with its frame and sill. Square, like every
    // texture of the game, so the renderer samples it as it samples the rest.
    Image img{64, 64, std::vector<uint8_t>(64 * 64 * 3)};
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            bool frame = x >= 14 && x < 50 && y >= 11 && y < 50;
            bool glass = x >= 16 && x < 48 && y >= 14 && y < 48;
            bool mullion = glass && (x == 31 || x == 32);
            bool sill = x >= 12 && x < 52 && y >= 50 && y < 54;
            if (glass && !mullion) {
                // Sky reflected higher up the pane.
                int t = 40 + (48 - y) * 7 / 4;
                img.set(x, y, static_cast<uint8_t>(45 + t / 3), static_cast<uint8_t>(60 + t / 2),
                        static_cast<uint8_t>(80 + t));
            } else if (frame || mullion || sill) {
                img.set(x, y, 235, 235, 230);
            } else {
                uint8_t v = static_cast<uint8_t>(y >= 62 ? 200 : 245);  // a line between storeys
                img.set(x, y, v, v, v);
            }
        }
    return encodePng(img);
}

}  // namespace citygen
