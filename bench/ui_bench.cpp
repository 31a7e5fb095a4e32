// Cost of the UI's per-frame work on a busy screen: 1,000 elements across 4 canvases, nested 3 deep.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/core/project.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/register_ui.h"
#include "platform/ui/ui_system.h"

using namespace platform;

namespace {

// Builds the screen that both benchmarks measure; each makes its own before its timing loop, so
// setup stays out of the result. With 25 panels to a canvas and 9 labelled buttons to a panel, it
// holds 100 panels, 900 buttons and 900 labels. One benchmark probes this tree with a moving
// point, the other rebuilds its draw list.
struct Screen {
    Engine engine;
    Screen() {
        registerUiTypes();
        engine.device().setScreenSize(1280, 720);
        for (int c = 0; c < 4; ++c) {
            SceneObject& canvas = engine.createObject("Canvas");
            canvas.addComponent<Canvas>().sortOrder = c;
            for (int p = 0; p < 25; ++p) {
                SceneObject& panel = engine.createObject("Panel", &canvas.transform());
                auto& r = panel.addComponent<UiRect>();
                r.anchoredPosition = {static_cast<float>(p * 40 - 500), static_cast<float>(c * 100 - 200)};
                r.sizeDelta = {200, 150};
                panel.addComponent<Image>().raycastTarget = false;
                for (int b = 0; b < 9; ++b) {
                    SceneObject& button = engine.createObject("Button", &panel.transform());
                    auto& br = button.addComponent<UiRect>();
                    br.anchorMin = br.anchorMax = {0, 0};
                    // Steps of half a button make neighbours overlap. The last offset is (160,
                    // 120), and adding the 40 by 30 size gives the panel's 200 by 150.
                    br.anchoredPosition = {static_cast<float>(b * 20), static_cast<float>(b * 15)};
                    br.sizeDelta = {40, 30};
                    button.addComponent<Image>();
                    button.addComponent<Button>();
                    engine.createObject("Label", &button.transform()).addComponent<Text>().text = "Buy";
                }
            }
        }
    }
};

void BM_HitTest(benchmark::State& state) {
    Screen s;
    UiSystem& ui = s.engine.requireSystem<UiSystem>();
    float x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui.hitTest({x, 360}));
        // Sweeps 100 positions: 0, 13 and so on to 1287, the first past 1280, then back to 0.
        x = x > 1280 ? 0 : x + 13;
    }
}
BENCHMARK(BM_HitTest);

void BM_BuildDrawList(benchmark::State& state) {
    Screen s;
    UiSystem& ui = s.engine.requireSystem<UiSystem>();
    size_t items = 0;
    for (auto _ : state) items = ui.buildDrawList().size();
    // The size of the last list, so the time can be read per item.
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_BuildDrawList);

}  // namespace
