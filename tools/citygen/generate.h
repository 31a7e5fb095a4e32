// Turns a layout into the files the game loads: the city's template (ground, roads, building shells, the road
// graph with its lights, the sites), one streamed scene of near detail per district, the merged meshes, their
// materials and textures, and a top-down picture. Deterministic for a layout and its seed.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/citygen/layout.h"

namespace citygen {

// Content-relative path -> file bytes.
using Files = std::map<std::string, std::string>;

Files generateCity(const Layout& layout);

// Generated files in `content` that differ from `files` or are missing there, and files of the generator's
// own (meshes/city_*, scenes/CityDistrict*, resources/city/*) that it no longer makes.
std::vector<std::string> staleFiles(const Files& files, const std::filesystem::path& content);
std::vector<std::string> leftoverFiles(const Files& files, const std::filesystem::path& content);

// The whole city from above as a PNG, `metresPerPixel` to a pixel.
std::string drawMap(const Layout& layout, float metresPerPixel);

}  // namespace citygen
