// The audio server: the voices that sources are playing, their clock, and a software mixer that a device
// callback on another thread pulls interleaved float samples from.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/engine.h"

namespace platform {

class AudioSource;

// The master volume every source plays under, 0..1 (scripts: AudioListener.volume). Safe from any thread.
struct AudioListener {
    static float volume();
    static void setVolume(float v);  // clamped to 0..1
};

using VoiceId = std::uint64_t;

// Voices advance on real (unscaled) time, as a device plays them: pausing the game by time scale 0 does not
// pause sound, which is why the game mutes the listener when it pauses. With no device attached the system
// advances them by each frame's real time, so "is playing" reads the same headless; with a device attached
// the mixer advances them as it produces samples.
class AudioSystem : public EngineSystem {
  public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;

    struct VoiceParams {
        float volume = 1;
        float pitch = 1;
        bool loop = false;
        bool mute = false;
    };
    // Starts a clip for a source. A one-shot voice is not the source's main playback: it never loops and
    // plays at the source's volume times `volumeScale`.
    VoiceId play(AudioSource& source, AssetRef<AudioClip> clip, const VoiceParams& params,
                 bool oneShot = false, float volumeScale = 1);
    void stop(VoiceId id);
    void stopAll(const AudioSource& source);
    void setPaused(VoiceId id, bool paused);
    // False once a non-looping voice reached its clip's end (or was stopped); a paused voice is not playing.
    bool isPlaying(VoiceId id) const;
    bool isPaused(VoiceId id) const;
    double time(VoiceId id) const;  // seconds into the clip; 0 when not playing
    int playingCount() const;       // voices not yet finished, paused included

    // Mixes every unpaused voice (volume, pitch by resampling, loop; muted ones advance silently) under the
    // listener volume into `out` (frames * channels interleaved floats, overwritten, clamped to [-1, 1]).
    // Safe to call from the device's thread while the game runs.
    void mix(float* out, int frames, int channels, int sampleRate);

    // Set by the device backend while it pulls from mix(); the frame clock stands aside meanwhile.
    void setDeviceAttached(bool attached) { deviceAttached_ = attached; }
    bool deviceAttached() const { return deviceAttached_; }

    // Frame start: copy each source's current fields to its voices, drop voices of destroyed sources, and (no
    // device) advance the clock by the real time since the last frame.
    void sampleInput() override;

  private:
    struct Voice {
        VoiceId id;
        Ref<AudioSource> owner;  // game thread only
        const AudioSource* ownerKey;
        AssetRef<AudioClip> clip;
        VoiceParams params;
        double position = 0;  // in clip frames
        float scale = 1;
        bool oneShot = false;
        bool paused = false;
        bool finished = false;
    };
    Voice* find(VoiceId id);
    const Voice* find(VoiceId id) const;
    static void advance(Voice& v, double frames);
    void removeFinished();

    Engine& engine_;
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    VoiceId nextId_ = 1;
    std::atomic<bool> deviceAttached_{false};
};

}  // namespace platform
