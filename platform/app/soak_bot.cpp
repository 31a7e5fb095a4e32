/*
 * Plays the engine's scenes at random from a seeded generator and compares live heap sizes between
 * visits to the same scene. runSoak builds a Bot for one run; its loop counts frames since the
 * active scene arrived, and by that count reads the heap, acts or loads another scene before it
 * steps the engine. Heap readings gather per scene and are reduced to the worst growth once the
 * loop ends. A simulated run takes its timing from the frame count, so the clock has no say in the
 * bot's choices.
 */
#include "platform/app/soak_bot.h"

#include <fmt/format.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>

#include "platform/core/content.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_system.h"

#if defined(__SANITIZE_ADDRESS__)
#define MARROWVALE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature. The test is nested because a preprocessor without it could
// not parse the call in one combined condition.
#define MARROWVALE_ASAN 1
#endif
#endif
#ifdef MARROWVALE_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace platform {

namespace {

constexpr const char* kSceneSuffix = ".scene.json";
constexpr int kSettleFrames = 30;  // after a scene arrives, before its heap is read
constexpr int kActionFrames = 20;  // a new action about three times a second

const char* const kWalkKeys[] = {"w", "a", "s", "d"};
const char* const kAxes[] = {"Horizontal", "Vertical", "HorizontalJoystick", "VerticalJoystick"};

class Bot {
  public:
    Bot(Engine& engine, const std::function<void()>& step, const SoakOptions& o)
        : engine_(engine), step_(step), options_(o), random_(o.seed) {
        scenes_ = o.scenes;
        if (scenes_.empty())
            for (const std::string& file : content().list("scenes", kSceneSuffix)) {
                std::string name = std::filesystem::path(file).filename().string();
                // Cuts the suffix, so scenes/town.scene.json becomes town.
                scenes_.push_back(name.substr(0, name.size() - std::strlen(kSceneSuffix)));
            }
    }

    SoakReport run() {
        auto start = std::chrono::steady_clock::now();
        auto elapsed = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        const long long simulatedFrames = static_cast<long long>(options_.seconds * 60);
        // At least 31 frames a visit, however short sceneSeconds is, so that the heap reading at
        // frame 30 comes before the next load. The default 8 s gives 480.
        const long long framesPerScene = std::max<long long>(kSettleFrames + 1, options_.sceneSeconds * 60);
        long long sceneFrame = 0;
        std::string lastScene;
        while (!engine_.quitRequested()) {
            if (options_.simulated ? report_.frames >= simulatedFrames : elapsed() >= options_.seconds) break;
            std::string scene = SceneManager::of(engine_).activeSceneName();
            if (scene != lastScene) {  // arrived, by the bot's load or by a control it tapped
                lastScene = scene;
                sceneFrame = 0;
            }
            // Read once a visit, at frame 30. Warm means a third of the run is over: with 120
            // simulated seconds, 7200 frames, that is from frame 2400 on.
            if (sceneFrame == kSettleFrames)
                sample(scene, options_.simulated ? report_.frames * 3 >= simulatedFrames
                                                 : elapsed() * 3 >= options_.seconds);
            if (sceneFrame >= framesPerScene && !scenes_.empty()) {
                releaseAll();
                SceneManager::of(engine_).loadScene(pick(scenes_));
                ++report_.loads;
                // Reset here as well, because picking the scene already active leaves the name
                // unchanged and the check above would not notice the new visit.
                sceneFrame = 0;
            } else if (sceneFrame > kSettleFrames && sceneFrame % kActionFrames == 0) {
                act();
            }
            step_();
            ++sceneFrame;
            ++report_.frames;
        }
        releaseAll();
        report_.wallSeconds = elapsed();
        finishHeap();
        return report_;
    }

  private:
    // The list must not be empty, since size() - 1 would wrap; both callers check first.
    template <class T>
    const T& pick(const std::vector<T>& v) {
        return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(random_)];
    }
    int roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    float axisValue() { return std::uniform_real_distribution<float>(-1, 1)(random_); }

    // One roll of four picks the action: tapping gets half the turns, walking and driving a
    // quarter each. Keys and axes are left held, so movement lasts until a later action changes
    // them.
    void act() {
        Input& in = engine_.requireSystem<Input>();
        switch (roll(4)) {
            case 0:
            case 1:
                tap();
                break;
            case 2: {  // walk, or steer a vehicle: the same keys and sticks
                for (const char* k : kWalkKeys) in.keyUp(k);
                in.keyDown(kWalkKeys[roll(4)]);
                in.setVirtualAxis(kAxes[roll(4)], axisValue());
                ++report_.walks;
                break;
            }
            default:  // in or out of a vehicle, then the pedals
                if (roll(3) == 0) in.keyTap("f");
                in.setVirtualAxis("VerticalJoystick", axisValue());
                in.keyDown("w");
                ++report_.drives;
                break;
        }
    }

    // Gathers the pressable controls afresh for every tap, as the set changes while the game
    // plays. Finding none is no error and leaves the count alone, as does a tap that throws.
    void tap() {
        UiSystem& ui = engine_.requireSystem<UiSystem>();
        std::vector<SceneObject*> controls;
        for (Selectable* s : engine_.findObjectsOfType<Selectable>())
            if (ui.whyNotPressable(s->object()).empty()) controls.push_back(&s->object());
        if (controls.empty()) return;
        try {
            ui.tap(*pick(controls));
            ++report_.taps;
        } catch (const std::exception&) {
            // Covered or gone since the look: a finger would miss too.
        }
    }

    // Undoes what act leaves held. Runs before each load by the bot and at the end of the run.
    void releaseAll() {
        Input& in = engine_.requireSystem<Input>();
        for (const char* k : kWalkKeys) in.keyUp(k);
        for (const char* a : kAxes) in.setVirtualAxis(a, 0);
    }

    void sample(const std::string& scene, bool warm) {
        // The first third of the run warms caches (fonts, clips, templates) and fills the log to its
        // bound; growth counts from each scene's first visit after that.
        if (!warm) return;
        std::size_t bytes = liveHeapBytes();
        auto& s = heap_[scene];
        if (++s.visits == 1) s.first = bytes;
        s.last = bytes;
    }

    void finishHeap() {
        // Growth stays above -1 while the last reading is not zero, so a scene that shrank is
        // still reported when none did worse. 100 MB to 103 MB counts as 0.03.
        double worst = -1;
        for (const auto& [scene, s] : heap_) {
            if (s.visits < 2) continue;
            double g = (double(s.last) - double(s.first)) / double(s.first);
            if (g > worst) {
                worst = g;
                report_.grownScene = scene;
                report_.heapFirst = s.first;
                report_.heapLast = s.last;
            }
        }
    }

    struct HeapSamples {
        int visits = 0;
        std::size_t first = 0, last = 0;
    };

    Engine& engine_;
    const std::function<void()>& step_;
    const SoakOptions& options_;
    std::mt19937_64 random_;
    std::vector<std::string> scenes_;
    std::map<std::string, HeapSamples> heap_;
    SoakReport report_;
};

}  // namespace

std::size_t liveHeapBytes() {
#ifdef MARROWVALE_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 m = mallinfo2();
    // uordblks counts the blocks in use inside the arenas, hblkhd the large ones mapped on their
    // own, so the total takes both.
    return m.uordblks + m.hblkhd;
#endif
}

std::string SoakReport::summary() const {
    std::string heap = heapFirst
                           ? fmt::format("live heap in {} {:.1f} MB -> {:.1f} MB ({:+.2f}%)", grownScene,
                                         heapFirst / 1048576.0, heapLast / 1048576.0, growth() * 100)
                           : std::string("no scene visited three times: heap not compared");
    return fmt::format("soak: {} frames in {:.0f} s, {} taps, {} walks, {} drives, {} loads; {}", frames,
                       wallSeconds, taps, walks, drives, loads, heap);
}

SoakReport runSoak(Engine& engine, const std::function<void()>& step, const SoakOptions& options) {
    return Bot(engine, step, options).run();
}

}  // namespace platform
