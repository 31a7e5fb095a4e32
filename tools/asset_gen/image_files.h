// PNG encoding for the textures and the preview pictures.
#pragma once

#include <cstdint>
#include <vector>

namespace assets {

// `pixels` holds `channels` (3: RGB, 4: RGBA) bytes per pixel, rows top to bottom.
std::vector<std::uint8_t> pngFile(int width, int height, const std::vector<std::uint8_t>& pixels,
                                  int channels = 3);

}  // namespace assets
