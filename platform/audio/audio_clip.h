// Sound clips: PCM samples read from WAV or Ogg Vorbis files under content/audio/ or synthesised, shared as
// "clip:NAME" assets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/asset.h"

namespace platform {

class AudioClip : public Asset {
  public:
    static constexpr const char* kKind = "clip";

    // Interleaved samples in [-1, 1] (kept as 16 bits, the files' own depth, at half the memory of floats);
    // `channels` is 1 or 2.
    AudioClip(const std::vector<float>& samples, int channels, int sampleRate);
    AudioClip(std::vector<std::int16_t> samples, int channels, int sampleRate);

    // A sine tone at half of full scale, faded in and out over a few milliseconds so it does not click.
    // 22050 Hz holds any tone the game plays (up to a few kHz) at half the memory of 44100 (the city's
    // music tones take 1.4 MB at that rate); the mixer interpolates to the device's rate.
    static std::shared_ptr<AudioClip> tone(float frequency, float seconds, int sampleRate = 22050);
    // 8- or 16-bit PCM, mono or stereo, any rate. Throws AssetError naming `source` and the problem.
    static std::shared_ptr<AudioClip> fromWav(const std::vector<std::uint8_t>& bytes,
                                              const std::string& source);
    // Ogg Vorbis, mono or stereo, decoded whole. Throws AssetError naming `source` and the problem.
    static std::shared_ptr<AudioClip> fromOgg(const std::vector<std::uint8_t>& bytes,
                                              const std::string& source);
    // By the file's extension: ".wav" or ".ogg".
    static std::shared_ptr<AudioClip> loadFile(const std::filesystem::path& path);

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    std::int64_t frames() const { return static_cast<std::int64_t>(samples_.size()) / channels_; }
    double length() const { return static_cast<double>(frames()) / sampleRate_; }
    float sample(std::int64_t frame, int channel) const {
        return static_cast<float>(samples_[static_cast<size_t>(frame * channels_ + channel)]) / 32768.0f;
    }

  private:
    std::vector<std::int16_t> samples_;
    int channels_;
    int sampleRate_;
};

// Registers the "clip" asset kind: "clip:NAME" loads content/audio/NAME.wav, or NAME.ogg when there is no
// WAV of that name (NAME may hold folders); "clip:tone/440/0.5" is a synthesised 440 Hz tone of 0.5 s.
void registerClipLoader();

}  // namespace platform
