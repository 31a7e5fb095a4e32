/*
 * Makes audio known to the registry: the source component, the listener's volume and the clip
 * loader.
 */
#include "platform/audio/register_audio.h"

#include "platform/audio/audio_source.h"

namespace platform {

void registerAudioTypes() {
    Registry& r = Registry::instance();
    // The registered type itself marks that this has run, so a second call adds nothing.
    if (r.find("AudioSource")) return;
    r.add<AudioSource>("AudioSource");
    TypeInfo& listener = r.staticClass("AudioListener");
    addStaticProperty<float>(
        listener, "volume", [] { return AudioListener::volume(); },
        [](float v) { AudioListener::setVolume(v); });
    r.addResetHook([] { AudioListener::setVolume(1); });
    registerClipLoader();
}

}  // namespace platform
