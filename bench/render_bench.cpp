// Frame cost of 2,000 lit boxes sharing 4 materials on the offscreen software renderer at 1280 x 720, drawn
// with one call per material (instanced) against one call per box. Runs without a display.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "bench/bench_support.h"
#include "platform/core/content.h"
#include "platform/core/engine.h"
#include "platform/render/register_render.h"
#include "platform/render/render_components.h"
#include "platform/render/render_system.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

using namespace platform;

// Four 64 x 64 textured materials in a scratch content folder.
std::filesystem::path makeContent() {
    // A fixed folder name, so a later run overwrites the same files.
    auto dir = std::filesystem::temp_directory_path() / "marrowvale-render-bench";
    std::filesystem::create_directories(dir / "textures");
    std::filesystem::create_directories(dir / "materials");
    for (int m = 0; m < 4; ++m) {
        std::vector<unsigned char> px(64 * 64 * 3);
        for (int i = 0; i < 64 * 64; ++i) {
            // Squares of 8 x 8 pixels: pixel 8 is in column square 1, row square 0, and gets the
            // light colour; pixel 0 gets the dark one.
            bool check = ((i % 64) / 8 + (i / 64) / 8) % 2;
            // With m from 0 to 3, 60 * m reaches 180 and 255 - 60 * m falls to 75, so both fit a
            // byte.
            px[i * 3 + 0] = static_cast<unsigned char>(check ? 255 : 60 * m);
            px[i * 3 + 1] = static_cast<unsigned char>(check ? 200 : 40);
            px[i * 3 + 2] = static_cast<unsigned char>(check ? 100 : 255 - 60 * m);
        }
        std::string name = "bench" + std::to_string(m);
        stbi_write_png((dir / "textures" / (name + ".png")).c_str(), 64, 64, 3, px.data(), 64 * 3);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a material is loaded from it.
        std::ofstream(dir / "materials" / (name + ".json")) << R"({"texture": ")" << name << R"(.png"})";
    }
    return dir;
}

// Builds a new engine and scene for each call; the argument selects instancing (1) or single draws
// (0), and the rest of the scene is the same for both.
void BoxesFrame(benchmark::State& state) {
    // Static, so repeated calls by the benchmark library write the files only once.
    static const auto dir = makeContent();
    content().setRoots({dir});
    registerRenderTypes();
    Engine engine;
    engine.device().setScreenSize(1280, 720);
    auto& rs = engine.requireSystem<RenderSystem>();
    rs.instancing = state.range(0) != 0;

    auto& cam = engine.createObject("Cam").addComponent<Camera>();
    cam.object().tag = "MainCamera";
    cam.transform().setPosition({0, 40, -60});
    cam.transform().setEulerAngles({35, 0, 0});
    cam.farClip = 400;
    engine.createObject("Sun").addComponent<Light>().transform().setEulerAngles({50, 30, 0});
    // These settings are static and outlive the engine, so both variants set them to the same
    // values.
    RenderSettings::fog = true;
    RenderSettings::fogEndDistance = 250;
    AssetRef<Material> mats[4];
    for (int m = 0; m < 4; ++m) mats[m] = AssetRef<Material>::load("mat:bench" + std::to_string(m));
    for (int i = 0; i < 2000; ++i) {
        auto& o = engine.createObject("Box");
        // 50 columns by 40 rows, 2.4 apart: x runs from -60 to 57.6 and z from 0 to 93.6.
        o.transform().localPosition = {static_cast<float>(i % 50) * 2.4f - 60, 0,
                                       static_cast<float>(i / 50) * 2.4f};
        // Neighbouring boxes differ in material; each material ends up on 500 boxes.
        o.addComponent<MeshRenderer>().setSharedMaterial(mats[i % 4]);
    }
    // Detects a missing context and also keeps the first draw out of the timed loop.
    if (!rs.drawNow()) {
        state.SkipWithError("no offscreen GLES context");
        return;
    }
    for (auto _ : state) rs.drawNow();  // ends with glFinish: the whole frame, GPU work included
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = rs.stats().drawCalls;
    state.counters["triangles"] = rs.stats().triangles;
    state.counters["visible"] = rs.stats().visibleRenderers;
    state.SetLabel(rs.instancing ? "instanced" : "one call per box");
}
// Wall time is measured because the software renderer also works on threads of its own, which the
// main thread's CPU time would miss.
BENCHMARK(BoxesFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
    // Runs before a benchmark creates its engine.
    bench_support::prepareEnvironment("render-bench");
    return bench_support::runBenchmarks(argc, argv);
}
