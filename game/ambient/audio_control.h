// Background tracks of the city (on foot, driving, mission) and the music switch; and a sound that plays when
// something enters its trigger volume.
#pragma once

#include "platform/core/reflection.h"

namespace game {

class AudioControl : public platform::Component {
  public:
    static platform::Ref<AudioControl> sound;

    platform::Ref<platform::SceneObject> Audio_player;
    platform::Ref<platform::SceneObject> Audio_vehicle;
    platform::Ref<platform::SceneObject> Audio_mission;
    platform::Ref<platform::SceneObject> Music;
    platform::Ref<platform::SceneObject> Main_camera;

    static constexpr float kStartVehicleDelay = 2.7f;
    static constexpr float kEndVehicleDelay = 1.5f;

    void start() override;

    void Start_mission();
    void End_mission();
    void Start_vehicle();
    void End_vehicle();
    void start_vehicle();
    void end_vehicle();
    void Music_off(bool off);

    // The on-foot camera rig on Main_camera is enabled: the player walks.
    bool onFoot() const;

    static void describe(platform::TypeBuilder<AudioControl>& t);

  private:
    bool missionPlaying() const;
    void silenceWalkAndDrive();
};

class AudioON : public platform::Component {
  public:
    void onTriggerEnter(platform::Collider&) override;
    static void describe(platform::TypeBuilder<AudioON>&) {}
};

}  // namespace game
