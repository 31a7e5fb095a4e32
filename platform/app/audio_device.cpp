/*
 * Connects the engine's mixer to SDL's sound output. The constructor opens the device and starts
 * it, after which SDL calls back on its own thread whenever it needs samples, and each call has
 * the mixer fill the buffer, counts the frames and shows the result to an optional tap. The tap is
 * guarded by a mutex and the frame count is atomic, because other threads touch both while sound
 * plays.
 */
#include "platform/app/audio_device.h"

#include <SDL2/SDL.h>

#include <stdexcept>

#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"

namespace platform {

AudioDevice::AudioDevice(AudioSystem& mixer, int sampleRate, int channels, int bufferFrames) : mixer_(mixer) {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw std::runtime_error(std::string("no audio: ") + SDL_GetError());
    SDL_AudioSpec want{}, have{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = static_cast<Uint16>(bufferFrames);
    want.callback = &AudioDevice::callback;
    want.userdata = this;
    // No changes allowed: SDL converts to whatever the hardware takes, so the mixer always sees this format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) throw std::runtime_error(std::string("cannot open an audio device: ") + SDL_GetError());
    // SDL opens a device paused, so the callback can't run until the unpause below. Rate and
    // channel count must be stored before that, since the callback divides by the channel count.
    rate_ = have.freq;
    channels_ = have.channels;
    mixer_.setDeviceAttached(true);
    SDL_PauseAudioDevice(device_, 0);
}

AudioDevice::~AudioDevice() {
    // Closing waits for a running callback, so the mixer is never called after this.
    SDL_CloseAudioDevice(device_);
    mixer_.setDeviceAttached(false);
}

std::unique_ptr<AudioDevice> AudioDevice::tryOpen(Engine& engine) {
    try {
        auto d = std::make_unique<AudioDevice>(engine.requireSystem<AudioSystem>());
        engine.log().write(LogLevel::Info,
                           "audio: " + d->driver() + " " + std::to_string(d->sampleRate()) + " Hz");
        return d;
    } catch (const std::exception& e) {
        engine.log().write(LogLevel::Warning, std::string("playing without sound: ") + e.what());
        return nullptr;
    }
}

std::string AudioDevice::driver() const {
    const char* d = SDL_GetCurrentAudioDriver();
    return d ? d : "";
}

void AudioDevice::setTap(std::function<void(const float*, int, int)> tap) {
    std::lock_guard lock(tapMutex_);
    tap_ = std::move(tap);
}

void AudioDevice::callback(void* self, unsigned char* stream, int bytes) {
    auto* d = static_cast<AudioDevice*>(self);
    // Bytes to frames: 8192 bytes are 2048 floats, or 1024 stereo frames.
    const int frames = bytes / static_cast<int>(sizeof(float)) / d->channels_;
    auto* out = reinterpret_cast<float*>(stream);
    d->mixer_.mix(out, frames, d->channels_, d->rate_);
    d->framesMixed_ += frames;
    // The lock is held while the tap runs, so once setTap returns the old tap is no longer
    // running. A tap must not call setTap itself.
    std::lock_guard lock(d->tapMutex_);
    if (d->tap_) d->tap_(out, frames, d->channels_);
}

}  // namespace platform
