/*
 * Connects a component's fields and script actions to voices in the AudioSystem. The source
 * remembers one voice id, its main playback, and asks the system about it for state and time; 0
 * means none. One-shots are started without keeping their id, so pausing and the playing state
 * concern the main voice alone, while stop ends both kinds.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Read-only in files and scripts: loading the value it already has (a round trip) is fine, changing it is
// not.
template <class V>
void readOnly(const char* name, const V& now, const V& wanted) {
    if (!(now == wanted)) throw FieldError(std::string(name) + " is read-only");
}

}  // namespace

void AudioSource::describe(TypeBuilder<AudioSource>& b) {
    b.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("mute", &AudioSource::mute)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .property<bool>(
            "isPlaying", [](const AudioSource& s) { return s.isPlaying(); },
            [](AudioSource& s, bool v) { readOnly("isPlaying", s.isPlaying(), v); })
        .property<double>(
            "time", [](const AudioSource& s) { return s.time(); },
            [](AudioSource& s, double v) { readOnly("time", s.time(), v); })
        .action("Play", &AudioSource::play)
        .action("Stop", &AudioSource::stop)
        .action("Pause", &AudioSource::pause)
        .action("UnPause", &AudioSource::unPause)
        .action("PlayOneShot", &AudioSource::playOneShotNamed);
}

AudioSystem* AudioSource::system() const { return object().engine().system<AudioSystem>(); }

// Brings the raw fields into the range the mixer works with: volume 1.5 becomes 1, pitch -2
// becomes 0, and NaN becomes 0 in both. The system calls this again each frame while holding its
// lock, so it must not call back into a locking AudioSystem method.
AudioSystem::VoiceParams AudioSource::params() const {
    AudioSystem::VoiceParams p;
    p.volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    p.pitch = std::isnan(pitch) ? 0.0f : std::max(0.0f, pitch);
    p.loop = loop;
    p.mute = mute;
    return p;
}

void AudioSource::play() {
    if (!clip || !isActiveAndEnabled()) return;
    AudioSystem& audio = object().engine().requireSystem<AudioSystem>();
    // Ends only the previous main voice, so one-shots of this source play on through a restart.
    if (voice_) audio.stop(voice_);
    voice_ = audio.play(*this, clip, params());
}

void AudioSource::stop() {
    // Goes by owner and not by voice_, which is how it reaches one-shots whose ids were dropped.
    if (AudioSystem* audio = system()) audio->stopAll(*this);
    voice_ = 0;
}

void AudioSource::pause() {
    if (AudioSystem* audio = system(); audio && voice_) audio->setPaused(voice_, true);
}

void AudioSource::unPause() {
    if (AudioSystem* audio = system(); audio && voice_) audio->setPaused(voice_, false);
}

void AudioSource::playOneShot(const AssetRef<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    object().engine().requireSystem<AudioSystem>().play(*this, oneShot, params(), true, volumeScale);
}

void AudioSource::playOneShotNamed(std::string key) {
    playOneShot(key.empty() ? clip : AssetRef<AudioClip>::load(key));
}

bool AudioSource::isPlaying() const {
    AudioSystem* audio = system();
    // voice_ may outlive its voice after the clip ends; the system then finds no such id and
    // answers false.
    return audio && voice_ && audio->isPlaying(voice_);
}

bool AudioSource::isPaused() const {
    AudioSystem* audio = system();
    return audio && voice_ && audio->isPaused(voice_);
}

double AudioSource::time() const {
    AudioSystem* audio = system();
    return audio && voice_ ? audio->time(voice_) : 0.0;
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }
void AudioSource::onDestroy() { stop(); }

}  // namespace platform
