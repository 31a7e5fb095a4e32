// The audio source component: plays its clip (or one-shot clips) through the audio server; stopping when it
// is disabled or its object deactivated, starting on enable when playOnAwake is set.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "platform/core/reflection.h"

namespace platform {

class AudioSource : public Component {
  public:
    AssetRef<AudioClip> clip;
    float volume = 1;  // 0..1
    float pitch = 1;   // playback speed; 0 holds the clip (still "playing"), negative counts as 0
    bool loop = false;
    bool mute = false;  // silent, but time goes on
    bool playOnAwake = true;

    static void describe(TypeBuilder<AudioSource>& b);

    // From the start of the clip; restarts if already playing. Does nothing without a clip or while the
    // component is not active and enabled.
    void play();
    // Stops the clip and every one-shot of this source.
    void stop();
    void pause();
    void unPause();
    // Plays `oneShot` over whatever is playing, at volume * volumeScale; Stop ends it too.
    void playOneShot(const AssetRef<AudioClip>& oneShot, float volumeScale = 1);
    // Script form: an asset key ("clip:coin"), or empty for this source's own clip.
    void playOneShotNamed(std::string key);

    bool isPlaying() const;
    bool isPaused() const;
    double time() const;  // seconds into the clip

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    AudioSystem::VoiceParams params() const;

  private:
    AudioSystem* system() const;
    VoiceId voice_ = 0;
};

}  // namespace platform
