// Models and skeletons: 100 skinned figures animated and drawn at 1280 x 720 on the offscreen software
// renderer (run with LP_NUM_THREADS=2 for the target machine), the CPU side of animating 100 skeletons
// against the same sampling and matrix work done directly with glm, and loading every model of the content
// against tinygltf parsing the same files alone. Runs without a display.
#include <benchmark/benchmark.h>
#include <tiny_gltf.h>

#include <filesystem>
#include <fstream>

#include "bench/bench_support.h"
#include "platform/animation/animator.h"
#include "platform/animation/register_animation.h"
#include "platform/core/content.h"
#include "platform/core/engine.h"
#include "platform/render/model.h"
#include "platform/render/register_render.h"
#include "platform/render/render_components.h"
#include "platform/render/render_system.h"
#include "tests/support/gltf_fixture.h"

namespace {

using namespace platform;

// A pedestrian of the shipped content (the test figure when there is none) and a walking state machine for
// it in a scratch content folder.
const std::string& pedestrian() {
    static const std::string name =
        std::filesystem::exists(std::filesystem::path(MARROWVALE_BENCH_CONTENT) / "models/Humans/Student.glb")
            ? "Humans/Student"
            : "Test/Figure";
    return name;
}

std::filesystem::path figureContent() {
    static const auto dir = [] {
        auto d = std::filesystem::temp_directory_path() / "marrowvale-model-bench";
        testing_support::writeFigureModel(d);
        std::filesystem::create_directories(d / "animation");
        std::ofstream(d / "animation" / "bench_walk.json")
            << R"({"layers": [{"states": [{"name": "Walk", "clip": ")" << pedestrian() << R"(#walk"}]}]})";
        return d;
    }();
    return dir;
}

struct Crowd {
    Engine engine;
    std::vector<Animator*> animators;
    std::vector<MeshRenderer*> bodies;

    explicit Crowd(int count) {
        content().setRoots({MARROWVALE_BENCH_CONTENT, figureContent()});
        Assets::instance().clearCache();
        registerRenderTypes();
        registerAnimationTypes();
        engine.device().setScreenSize(1280, 720);
        for (int i = 0; i < count; ++i) {
            auto& o = engine.createObject("Figure");
            o.transform().localPosition = {static_cast<float>(i % 10) * 1.5f - 7, 0,
                                           static_cast<float>(i / 10) * 1.5f};
            o.addComponent<Model>().setModel("model:" + pedestrian());
            auto& a = o.addComponent<Animator>();
            a.setController("anim:bench_walk");
            a.applyRootMotion = false;
            // Out of step, as a street's pedestrians are.
            a.play("Walk", 0, static_cast<float>(i) * 0.137f);
            animators.push_back(&a);
            bodies.push_back(o.transform().find("Body")->object().getComponent<MeshRenderer>());
        }
    }
};

void SkinnedFiguresFrame(benchmark::State& state) {
    Crowd crowd(100);
    auto& rs = crowd.engine.requireSystem<RenderSystem>();
    auto& cam = crowd.engine.createObject("Cam").addComponent<Camera>();
    cam.object().tag = "MainCamera";
    cam.clearFlags = CameraClear::Sky;
    cam.transform().setPosition({0, 6, -12});
    cam.transform().setEulerAngles({25, 0, 0});
    auto& sun = crowd.engine.createObject("Sun").addComponent<Light>();
    sun.transform().setEulerAngles({50, -30, 0});
    sun.shadows = state.range(0) != 0;
    auto& ground = crowd.engine.createObject("Ground").addComponent<MeshRenderer>();
    ground.shape = Shape::Plane;
    ground.transform().localScale = {6, 1, 6};
    if (!rs.drawNow()) {
        state.SkipWithError("no offscreen GLES context");
        return;
    }
    for (auto _ : state) {
        crowd.engine.runFrame(1.0f / 60.0f);
        rs.drawNow();  // ends with glFinish: the whole frame, GPU work included
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = rs.stats().drawCalls;
    state.counters["shadow_draw_calls"] = rs.stats().shadowDrawCalls;
    state.counters["triangles"] = rs.stats().triangles;
    state.SetLabel(pedestrian() + (sun.shadows ? ", sky, sun with shadows" : ", sky, sun without shadows"));
}
BENCHMARK(SkinnedFiguresFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The CPU side of a frame for 100 skeletons: every animator samples its clip into its bones, and every
// skinned renderer computes its joint matrices, as the renderer does before it uploads them.
void SkeletonsCpu(benchmark::State& state) {
    Crowd crowd(100);
    std::vector<Mat4> palette;
    for (auto _ : state) {
        for (Animator* a : crowd.animators) a->advance(1.0f / 60.0f);
        palette.clear();
        for (MeshRenderer* r : crowd.bodies) r->appendSkinPalette(palette);
        benchmark::DoNotOptimize(palette.data());
    }
    state.counters["joints"] = static_cast<double>(palette.size());
    state.SetLabel("engine: animators and skins");
}
BENCHMARK(SkeletonsCpu)->Unit(benchmark::kMicrosecond);

// The same work without the engine: sample each channel, write local poses into an array, multiply down
// the hierarchy and by the inverse bind matrices.
void SkeletonsCpuRaw(benchmark::State& state) {
    Crowd crowd(1);
    const AnimationClip& clip = *loadClip(pedestrian() + "#walk").clip;
    const ModelAsset& model = *crowd.engine.find("Figure")->getComponent<Model>()->asset();
    if (model.skins.empty()) {
        state.SkipWithError("the pedestrian has no skin");
        return;
    }
    const ModelSkin& skin = model.skins[0];
    const size_t n = model.nodes.size();
    std::vector<int> channelNode;
    for (const ClipChannel& ch : clip.channels) channelNode.push_back(model.nodeIndex(ch.target));
    std::vector<Vec3> pos(n);
    std::vector<Quat> rot(n);
    std::vector<Mat4> world(n), palette(skin.joints.size() * 100);
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        for (int figure = 0; figure < 100; ++figure) {
            const float time = std::fmod(t + static_cast<float>(figure) * 0.137f, clip.duration);
            for (size_t i = 0; i < n; ++i) {
                pos[i] = model.nodes[i].position;
                rot[i] = model.nodes[i].rotation;
            }
            for (size_t c = 0; c < clip.channels.size(); ++c) {
                const Vec4 v = clip.channels[c].sample(time);
                const auto k = static_cast<size_t>(channelNode[c]);
                if (clip.channels[c].path == ChannelPath::Rotation)
                    rot[k] = Quat(v.w, v.x, v.y, v.z);
                else
                    pos[k] = Vec3(v);
            }
            for (size_t i = 0; i < n; ++i) {
                const Mat4 local = glm::translate(Mat4(1), pos[i]) * glm::mat4_cast(rot[i]);
                const int p = model.nodes[i].parent;
                world[i] = p >= 0 ? world[static_cast<size_t>(p)] * local : local;
            }
            for (size_t j = 0; j < skin.joints.size(); ++j)
                palette[static_cast<size_t>(figure) * skin.joints.size() + j] =
                    world[static_cast<size_t>(skin.joints[j])] * skin.inverseBind[j];
        }
        benchmark::DoNotOptimize(palette.data());
    }
    state.SetLabel("raw glm, same clip and skeleton");
}
BENCHMARK(SkeletonsCpuRaw)->Unit(benchmark::kMicrosecond);

// Every model under content/models (the shipped folder; the test figure when it has none), with clips.
std::vector<std::pair<std::string, std::string>> contentModels() {
    std::vector<std::pair<std::string, std::string>> out;  // name, file
    content().setRoots({MARROWVALE_BENCH_CONTENT});
    for (const char* ext : {".glb", ".gltf"})
        for (const std::string& rel : content().list("models", ext)) {
            std::string name = rel.substr(std::string("models/").size());
            name = name.substr(0, name.size() - std::string(ext).size());
            out.emplace_back(name, content().find(rel)->string());
        }
    if (out.empty()) {
        content().setRoots({figureContent()});
        out.emplace_back("Test/Figure", (figureContent() / "models/Test/Figure.glb").string());
    }
    return out;
}

void LoadEveryModel(benchmark::State& state) {
    const auto models = contentModels();
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (auto& [name, file] : models) bytes += loadGltf(file, name)->byteSize;
    }
    state.counters["models"] = static_cast<double>(models.size());
    state.counters["MB_held"] = static_cast<double>(bytes) / 1e6;
    state.SetLabel("engine: parse, check and convert");
}
BENCHMARK(LoadEveryModel)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadEveryModelTinyGltfOnly(benchmark::State& state) {
    const auto models = contentModels();
    for (auto _ : state)
        for (auto& [name, file] : models) {
            tinygltf::TinyGLTF loader;
            tinygltf::Model m;
            std::string err, warn;
            const bool ok = file.ends_with(".glb") ? loader.LoadBinaryFromFile(&m, &err, &warn, file)
                                                   : loader.LoadASCIIFromFile(&m, &err, &warn, file);
            benchmark::DoNotOptimize(ok);
        }
    state.SetLabel("tinygltf alone");
}
BENCHMARK(LoadEveryModelTinyGltfOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    bench_support::prepareEnvironment("model-bench");
    return bench_support::runBenchmarks(argc, argv);
}
