// Peak memory of the city run, as a timed headless run: the shipped city with full traffic, its street view
// at 1280 x 720 from the four exit points and the square (the districts stream in and out on the way), once
// headless and once drawn on the offscreen software renderer. Prints the resident memory after each stage
// and, at the end, by mapping.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "platform/app/program.h"
#include "platform/core/engine.h"
#include "platform/render/render_components.h"
#include "platform/render/render_system.h"
#include "platform/scene/scene_manager.h"

namespace {

using namespace platform;

// "VmRSS" or "VmHWM" from /proc/self/status, in MB.
double statusMB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
    return 0;
}

// Resident memory by what is mapped: each shared library, the heap and other anonymous memory, largest first.
void residentByMapping() {
    std::ifstream in("/proc/self/smaps");
    std::map<std::string, double> kb;
    std::string line, name;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
            // "start-end perms offset dev inode [path]"
            std::istringstream fields(line);
            std::string range, perms, offset, dev, inode;
            fields >> range >> perms >> offset >> dev >> inode;
            std::getline(fields >> std::ws, name);
            if (name.empty()) name = "[anonymous]";
            name = std::filesystem::path(name).filename().string();
        } else if (line.rfind("Rss:", 0) == 0) {
            kb[name] += std::stod(line.substr(4));
        }
    }
    std::vector<std::pair<double, std::string>> sorted;
    for (auto& [n, k] : kb) sorted.emplace_back(k, n);
    std::sort(sorted.rbegin(), sorted.rend());
    for (size_t i = 0; i < sorted.size() && i < 12; ++i)
        std::printf("  %7.1f MB  %s\n", sorted[i].first / 1024.0, sorted[i].second.c_str());
}

double heapMB() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

void stage(const char* what) {
    std::printf("%-34s rss %7.1f MB  peak %7.1f MB  heap in use %7.1f MB\n", what, statusMB("VmRSS"),
                statusMB("VmHWM"), heapMB());
    std::fflush(stdout);
}

// One run in this process: the tour, drawn or not.
int tour(bool draw) {
    const auto start = std::chrono::steady_clock::now();
    stage("started");
    Engine engine;
    addEngineSystems(engine);
    engine.device().setScreenSize(1280, 720);
    engine.device().setMemoryMB(4000);  // the largest traffic limits
    auto& rs = engine.requireSystem<RenderSystem>();
    if (draw) {
        SceneObject& cam = engine.createObject("Cam");
        cam.addComponent<Camera>();
        cam.tag = "MainCamera";
        if (!rs.drawNow()) {
            std::fprintf(stderr, "no offscreen GLES context\n");
            return 1;
        }
        engine.destroyImmediate(cam);
        stage("GL context, an empty frame");
    }
    auto& scenes = SceneManager::of(engine);
    scenes.setWaitForParses(true);
    scenes.loadNow("City");
    stage("City loaded");
    std::vector<bench_support::Viewpoint> stops(std::begin(bench_support::kExitPoints),
                                                std::end(bench_support::kExitPoints));
    stops.push_back(bench_support::kSquare);
    for (const bench_support::Viewpoint& s : stops) {
        Camera* cam = Camera::main();
        SceneObject* player = engine.findWithTag("Player");
        if (!cam || !player) {
            std::fprintf(stderr, "the city has no main camera or no player\n");
            return 1;
        }
        player->transform().setPosition(s.player);
        bench_support::placeCamera(*cam, s);
        for (int i = 0; i < 60; ++i) {
            engine.runFrame(1.0f / 60);
            if (draw) rs.drawNow();
        }
        stage((std::string(draw ? "drawn at " : "at ") + s.name).c_str());
    }
    std::printf("resident at the end, by mapping:\n");
    residentByMapping();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("peak %.1f MB %s (%.1f s)\n\n", statusMB("VmHWM"), draw ? "drawn" : "headless, no GL context",
                seconds);
    return 0;
}

}  // namespace

// Each run in a process of its own, so each peak is its own: the headless run is the game's share, the
// drawn run adds the software GL context (its libraries, compiled shaders, images and buffers).
// `city_memory headless` or `city_memory drawn` runs that one alone, in this process, for a heap profiler.
int main(int argc, char** argv) {
    useOneHeapArena();  // as the program does
    bench_support::prepareEnvironment("city-memory");
    bench_support::loadGameContent();
    const std::string only = argc > 1 ? argv[1] : "";
    if (only == "headless" || only == "drawn") return tour(only == "drawn");
    if (!only.empty()) {
        std::fprintf(stderr, "usage: city_memory [headless|drawn]\n");
        return 2;
    }
    int failed = 0;
    for (bool draw : {false, true}) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            const int code = tour(draw);
            std::fflush(stdout);
            std::_Exit(code);
        }
        int status = 0;
        waitpid(child, &status, 0);
        failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    return failed ? 1 : 0;
}
