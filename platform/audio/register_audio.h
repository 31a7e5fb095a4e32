// Registers the audio component, the listener statics and the "clip" asset loader.
#pragma once

namespace platform {

// Idempotent; call once at start-up before loading scenes that use audio.
void registerAudioTypes();

}  // namespace platform
