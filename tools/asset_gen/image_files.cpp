#include "tools/asset_gen/image_files.h"

// Private to this file, so it never meets the copy the renderer links for screenshots.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace assets {

std::vector<std::uint8_t> pngFile(int width, int height, const std::vector<std::uint8_t>& pixels,
                                  int channels) {
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* o = static_cast<std::vector<std::uint8_t>*>(ctx);
            auto* p = static_cast<std::uint8_t*>(data);
            o->insert(o->end(), p, p + size);
        },
        &out, width, height, channels, pixels.data(), width * channels);
    return out;
}

}  // namespace assets
