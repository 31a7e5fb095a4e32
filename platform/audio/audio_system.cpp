/*
 * Keeps the list of voices and moves each one through its clip, either by frame time in
 * sampleInput or by samples produced in mix. One mutex guards the list, because mix may run on a
 * device thread while the game starts and stops voices. A voice that reaches its end is only
 * marked finished; sampleInput later erases it on the game thread. Both clocks go through advance,
 * so looping and ending work alike with and without a device.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"

namespace platform {

namespace {

// Atomic because the mixer reads it without the voice mutex. Relaxed order is enough, as no other
// data depends on its value.
std::atomic<float> g_listenerVolume{1.0f};

}  // namespace

float AudioListener::volume() { return g_listenerVolume.load(std::memory_order_relaxed); }

void AudioListener::setVolume(float v) {
    g_listenerVolume.store(std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f), std::memory_order_relaxed);
}

AudioSystem::AudioSystem(Engine& engine) : engine_(engine) {}
AudioSystem::~AudioSystem() = default;

// The caller must hold mutex_ and drop the pointer before releasing it, since adding or erasing
// voices can move them.
AudioSystem::Voice* AudioSystem::find(VoiceId id) {
    for (Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

const AudioSystem::Voice* AudioSystem::find(VoiceId id) const {
    for (const Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

VoiceId AudioSystem::play(AudioSource& source, AssetRef<AudioClip> clip, const VoiceParams& params,
                          bool oneShot, float volumeScale) {
    // 0 means "no voice"; ids count up from 1, so it never names a real one.
    if (!clip) return 0;
    std::lock_guard lock(mutex_);
    Voice v;
    v.id = nextId_++;
    v.owner = &source;
    v.ownerKey = &source;
    v.clip = std::move(clip);
    v.params = params;
    v.oneShot = oneShot;
    v.scale = std::max(0.0f, volumeScale);
    if (oneShot) v.params.loop = false;
    // An empty clip has nothing to play: it is over as soon as it starts.
    v.finished = v.clip->frames() == 0;
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void AudioSystem::stop(VoiceId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

void AudioSystem::stopAll(const AudioSource& source) {
    std::lock_guard lock(mutex_);
    // Compares addresses only, so the lock-holder need not resolve the owner reference.
    std::erase_if(voices_, [&](const Voice& v) { return v.ownerKey == &source; });
}

void AudioSystem::setPaused(VoiceId id, bool paused) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->paused = paused;
}

bool AudioSystem::isPlaying(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    return v && !v->finished && !v->paused;
}

bool AudioSystem::isPaused(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    return v && !v->finished && v->paused;
}

double AudioSystem::time(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    // Clip frames over the clip's own rate: position 11025 at 22050 Hz is 0.5 s, whatever the
    // pitch or device rate.
    return v && !v->finished ? v->position / v->clip->sampleRate() : 0.0;
}

int AudioSystem::playingCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.finished; }));
}

// Leaves the position inside the clip or the voice finished, which mix relies on when it indexes
// samples. The remainder copes with steps longer than the clip: 250 in a loop of 100 frames lands
// on 50.
void AudioSystem::advance(Voice& v, double frames) {
    const double length = static_cast<double>(v.clip->frames());
    v.position += frames;
    if (v.position < length) return;
    if (v.params.loop && length > 0)
        v.position = std::fmod(v.position, length);
    else
        v.finished = true;
}

void AudioSystem::removeFinished() {
    std::erase_if(voices_, [](const Voice& v) { return v.finished; });
}

void AudioSystem::sampleInput() {
    const double dt = engine_.time().unscaledDeltaTime;
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        AudioSource* owner = v.owner.get();
        if (!owner) {
            v.finished = true;  // its source was destroyed
            continue;
        }
        // Fields changed by code or scripts take effect here, within a frame.
        bool loop = v.params.loop;
        v.params = owner->params();
        // The source's loop field belongs to its main voice; a one-shot keeps its own false, or it
        // would start repeating.
        if (v.oneShot) v.params.loop = loop;
        // With a device attached mix moves the position, and advancing here too would run the clip
        // at double speed.
        if (!deviceAttached_ && !v.paused && !v.finished)
            advance(v, dt * v.clip->sampleRate() * v.params.pitch);
    }
    removeFinished();
}

void AudioSystem::mix(float* out, int frames, int channels, int sampleRate) {
    if (frames <= 0 || channels <= 0) return;
    const size_t total = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    // Cleared before the remaining checks, so a bad sample rate or an empty voice list gives
    // silence and not old buffer contents.
    std::fill(out, out + total, 0.0f);
    if (sampleRate <= 0) return;
    const float master = AudioListener::volume();
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.paused || v.finished) continue;
        const AudioClip& clip = *v.clip;
        // Clip frames per output frame: a 22050 Hz clip on a 44100 Hz device moves 0.5 at pitch 1
        // and 1.0 at pitch 2.
        const double step = static_cast<double>(v.params.pitch) * clip.sampleRate() / sampleRate;
        const float gain = v.params.mute ? 0.0f : master * v.params.volume * v.scale;
        if (gain <= 0 || step <= 0) {
            advance(v, step * frames);  // silent, but the clip's time goes on
            continue;
        }
        const std::int64_t length = clip.frames();
        const int clipChannels = clip.channels();
        for (int f = 0; f < frames && !v.finished; ++f) {
            // Linear interpolation between neighbouring frames; past the end, a loop wraps and a clip holds.
            auto i0 = static_cast<std::int64_t>(v.position);
            // The fraction between two frames: position 2.5 gives i0 = 2 and t = 0.5, halfway from
            // frame 2 to frame 3.
            float t = static_cast<float>(v.position - static_cast<double>(i0));
            std::int64_t i1 = i0 + 1 < length ? i0 + 1 : (v.params.loop ? 0 : i0);
            float* o = out + static_cast<size_t>(f) * static_cast<size_t>(channels);
            float s0 = clip.sample(i0, 0), s1 = clip.sample(i1, 0);
            float left = s0 + (s1 - s0) * t;
            float right = left;
            if (clipChannels == 2) {
                float r0 = clip.sample(i0, 1), r1 = clip.sample(i1, 1);
                right = r0 + (r1 - r0) * t;
            }
            if (channels == 1) {
                // Averages both sides, so a mono clip, where they are equal, keeps its level.
                o[0] += gain * 0.5f * (left + right);
            } else {
                // Outputs past the second channel stay at zero.
                o[0] += gain * left;
                o[1] += gain * right;
            }
            advance(v, step);
        }
    }
    // Clamps once after all voices are added, so the sum is limited and not each voice.
    for (size_t i = 0; i < total; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    // Finished voices stay until the game thread's next frame drops them, so isPlaying and removal happen
    // there and the callback never frees clip memory.
}

}  // namespace platform
