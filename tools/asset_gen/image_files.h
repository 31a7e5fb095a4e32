// PNG encoding for the textures and the preview pictures.
#pragma once

#include <cstdint>
#include <vector>

namespace assets {

std::vector<std::uint8_t> pngFile(int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace assets
