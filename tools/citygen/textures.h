// The city's own textures, drawn by code: asphalt grain and a facade tile of one window bay and storey.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace citygen {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b);
};

std::string encodePng(const Image& image);
std::string asphaltTexture(unsigned seed);
std::string facadeTexture();

}  // namespace citygen
