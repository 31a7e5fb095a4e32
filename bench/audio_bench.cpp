// The software mixer's cost per device callback: 32 playing voices into 512 stereo frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/audio/register_audio.h"

namespace {

void BM_Mix32Voices(benchmark::State& state) {
    platform::registerAudioTypes();
    platform::Engine engine;
    // One clip is built up front and handed to all 32 sources, so making the tone is not part of
    // the timing.
    auto clip = platform::AssetRef<platform::AudioClip>(platform::AudioClip::tone(440, 10, 22050));
    for (int i = 0; i < 32; ++i) {
        auto& s = engine.createObject("speaker").addComponent<platform::AudioSource>();
        s.clip = clip;
        s.loop = true;
        // Voice i gets pitch 0.5 + i / 32, from 0.5 at i = 0 to 1.46875 at i = 31, so no two
        // voices share a pitch.
        s.pitch = 0.5f + static_cast<float>(i) / 32;
        s.play();
    }
    auto& audio = engine.requireSystem<platform::AudioSystem>();
    // Room for 512 frames of 2 channels, 1024 floats, allocated once and reused by each mix.
    std::vector<float> out(512 * 2);
    for (auto _ : state) {
        audio.mix(out.data(), 512, 2, 48000);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Mix32Voices)->Unit(benchmark::kMicrosecond);

}  // namespace
