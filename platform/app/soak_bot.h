// A headless player that plays at random for a set time: it taps whatever control a finger could press,
// walks, gets in and out of vehicles and drives, and changes scenes. It reads the live heap as each scene
// starts, so a leak shows as growth between visits of the same scene after warm-up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class Engine;

struct SoakOptions {
    double seconds = 120;    // of wall time, or of simulated time when `simulated`
    bool simulated = false;  // count frames (the same choices every run) instead of the clock
    std::uint64_t seed = 1;
    double sceneSeconds = 8;  // of simulated play before the bot moves on to another scene
    std::vector<std::string> scenes;
};

struct SoakReport {
    long long frames = 0, taps = 0, walks = 0, drives = 0, loads = 0;
    double wallSeconds = 0;
    // The live heap at the first visit of a scene after warm-up and at its last visit, for the scene where it
    // grew the most (bytes; zero when no scene was visited twice after warm-up).
    std::string grownScene;
    std::size_t heapFirst = 0, heapLast = 0;
    double growth() const {
        return heapFirst ? (double(heapLast) - double(heapFirst)) / double(heapFirst) : 0;
    }
    std::string summary() const;
};

// Bytes the allocator holds for live blocks (the sanitizer's count in sanitizer builds).
std::size_t liveHeapBytes();

SoakReport runSoak(Engine& engine, const std::function<void()>& step, const SoakOptions& options);

}  // namespace platform
