/*
 * Chooses the audible track by activating one scene object and deactivating the others. A mission
 * takes precedence: while its object is active, entering or leaving a vehicle just keeps the other
 * two tracks silent, and End_mission picks between them from the camera rig. Outside a mission the
 * capitalised vehicle methods schedule their lower-case namesakes by string, and those do the
 * switching after a delay.
 */
#include "game/ambient/audio_control.h"

#include "game/player/player_camera.h"
#include "game/vehicles/game_control.h"
#include "platform/audio/audio_source.h"

namespace game {

namespace {

void show(const platform::Ref<platform::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

platform::Ref<AudioControl> AudioControl::sound;

// With several instances, the last one started is the one the static refers to.
void AudioControl::start() { sound = this; }

bool AudioControl::missionPlaying() const { return Audio_mission && Audio_mission->activeSelf(); }

void AudioControl::silenceWalkAndDrive() {
    show(Audio_player, false);
    show(Audio_vehicle, false);
}

bool AudioControl::onFoot() const {
    // A missing camera or rig counts as not walking, so End_mission then turns on the vehicle
    // track.
    if (!Main_camera) return false;
    const PlayerCamera* rig = Main_camera->getComponent<PlayerCamera>();
    return rig && rig->enabled();
}

void AudioControl::Start_mission() {
    silenceWalkAndDrive();
    show(Audio_mission, true);
}

void AudioControl::End_mission() {
    bool walking = onFoot();
    show(Audio_player, walking);
    show(Audio_vehicle, !walking);
    show(Audio_mission, false);
}

void AudioControl::Start_vehicle() {
    // Without a hub, or with testdriving at anything but 1, the tracks stay as they are;
    // End_vehicle has no such condition.
    if (!GameControl::manager || GameControl::manager->testdriving != 1) return;
    if (!missionPlaying())
        invoke("start_vehicle", kStartVehicleDelay);
    else
        silenceWalkAndDrive();
}

void AudioControl::End_vehicle() {
    if (!missionPlaying())
        invoke("end_vehicle", kEndVehicleDelay);
    else
        silenceWalkAndDrive();
}

void AudioControl::start_vehicle() {
    show(Audio_player, false);
    show(Audio_vehicle, true);
}

void AudioControl::end_vehicle() {
    show(Audio_player, true);
    show(Audio_vehicle, false);
}

void AudioControl::Music_off(bool off) { show(Music, off); }

void AudioControl::describe(platform::TypeBuilder<AudioControl>& t) {
    t.field("Audio_player", &AudioControl::Audio_player)
        .field("Audio_vehicle", &AudioControl::Audio_vehicle)
        .field("Audio_mission", &AudioControl::Audio_mission)
        .field("Music", &AudioControl::Music)
        .field("Main_camera", &AudioControl::Main_camera);
    t.staticField("sound", &sound);
    // Start_vehicle and start_vehicle differ by case alone, and the string given to invoke must
    // match the lower-case one.
    t.action("Start_mission", &AudioControl::Start_mission)
        .action("End_mission", &AudioControl::End_mission)
        .action("Start_vehicle", &AudioControl::Start_vehicle)
        .action("End_vehicle", &AudioControl::End_vehicle)
        .action("start_vehicle", &AudioControl::start_vehicle)
        .action("end_vehicle", &AudioControl::end_vehicle)
        .action("Music_off", &AudioControl::Music_off);
}

// No tag is checked, so whatever collider enters plays the sound.
void AudioON::onTriggerEnter(platform::Collider&) {
    if (auto* source = getComponent<platform::AudioSource>()) source->play();
}

}  // namespace game
