// Pictures of the generated models for a person to look at: a small software rasteriser, flat shading.
#pragma once

#include <filesystem>

namespace assets {

// One PNG per model under `dir`: three views at rest, and for models with clips a row per clip at four
// instants.
void writePreviews(const std::filesystem::path& dir);

}  // namespace assets
