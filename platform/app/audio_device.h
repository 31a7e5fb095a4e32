// The sound card: an SDL audio device (float, stereo, 48 kHz) whose callback pulls every playing source from
// the engine's mixer on SDL's audio thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class AudioSystem;
class Engine;

class AudioDevice {
  public:
    // Opens the default output and starts pulling from `mixer`. Throws std::runtime_error with SDL's reason.
    explicit AudioDevice(AudioSystem& mixer, int sampleRate = 48000, int channels = 2,
                         int bufferFrames = 1024);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // The device for the engine's audio system, or null (with a warning) when none can be opened: the game
    // plays on silently, the sources keep their clocks.
    static std::unique_ptr<AudioDevice> tryOpen(Engine& engine);

    int sampleRate() const { return rate_; }
    int channels() const { return channels_; }
    std::string driver() const;
    int64_t framesMixed() const { return framesMixed_; }
    // Sees every mixed buffer on the audio thread (a level meter, a test); keep it short.
    void setTap(std::function<void(const float* samples, int frames, int channels)> tap);

  private:
    static void callback(void* self, unsigned char* stream, int bytes);
    AudioSystem& mixer_;
    unsigned device_ = 0;
    int rate_ = 0, channels_ = 0;
    std::atomic<int64_t> framesMixed_{0};
    std::mutex tapMutex_;
    std::function<void(const float*, int, int)> tap_;
};

}  // namespace platform
