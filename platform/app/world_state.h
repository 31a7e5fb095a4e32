// The world's state written out line by line ("where = value"): every object's flags and pose, every
// reflected field of every component (a body's velocity among them) and every registered static. Two runs
// of the same play and seed must give the same lines; the first line that differs names the field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Engine;

std::vector<std::string> worldState(Engine& engine);
// FNV-1a over the lines, for a one-number summary in logs.
std::uint64_t worldStateHash(const std::vector<std::string>& lines);
// Empty when both are the same, else the first line that differs, as "expected ... found ...".
std::optional<std::string> firstDifference(const std::vector<std::string>& expected,
                                           const std::vector<std::string>& found);

}  // namespace platform
