// The city's track switch where the scripted plays cannot reach: a mission ending in a vehicle, the delayed
// switches being dropped during a mission, and the trigger sound.
#include <gtest/gtest.h>

#include "game/ambient/audio_control.h"
#include "game/player/player_camera.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_manager.h"
#include "tests/game/game_test.h"

using namespace platform;

namespace {

// Plays mission and vehicle calls on the City scene's AudioControl and reads the outcome from
// which track object under "Sound" is active, or from whether a delayed switch is pending. SetUp
// loads the city and runs two frames before taking the control from its static handle, so the
// tests can call it directly. The trigger test uses none of that and builds its own objects beside
// the city.
class AudioControlTest : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        SceneManager::of(engine()).loadNow("City");
        frames(2);
        sound = game::AudioControl::sound.get();
        ASSERT_TRUE(sound);
    }
    // The true makes the search include inactive objects, which a track that is switched off is.
    bool on(const char* track) { return engine().find(std::string("Sound/") + track, true)->activeSelf(); }
    game::AudioControl* sound = nullptr;
};

TEST_F(AudioControlTest, AMissionEndingInAVehicleGoesBackToTheDrivingTrack) {
    sound->Start_mission();
    // With the player camera switched off, the end of the mission has to choose Driving rather
    // than OnFoot.
    engine().findWithTag("MainCamera")->getComponent<game::PlayerCamera>()->setEnabled(false);
    sound->End_mission();
    EXPECT_FALSE(on("OnFoot"));
    EXPECT_TRUE(on("Driving"));
    EXPECT_FALSE(on("Mission"));
}

TEST_F(AudioControlTest, GettingOutDuringAMissionSchedulesNothing) {
    sound->Start_mission();
    // The same call is made twice: during the mission it must leave nothing pending, after it the
    // delayed switch must be there.
    sound->End_vehicle();
    EXPECT_FALSE(sound->isInvoking("end_vehicle"));
    sound->End_mission();  // back on foot
    sound->End_vehicle();
    EXPECT_TRUE(sound->isInvoking("end_vehicle"));
}

TEST_F(AudioControlTest, ATriggerSoundPlaysWhenAnythingEnters) {
    SceneObject& horn = engine().createObject("Horn");
    auto& box = horn.addComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = {2, 2, 2};
    auto& source = horn.addComponent<AudioSource>();
    // Keeps the source silent at the start, so that playing later can only come from the trigger.
    source.playOnAwake = false;
    source.clip = AssetRef<AudioClip>::load("clip:tone/440/1");
    horn.addComponent<game::AudioON>();
    SceneObject& ball = engine().createObject("Ball");
    // The box reaches 1 above its centre, so a ball starting at height 5 is still clear of it
    // after two frames and falls into it within the following second.
    ball.transform().setPosition({0, 5, 0});
    ball.addComponent<SphereCollider>();
    ball.addComponent<Rigidbody>();
    frames(2);
    EXPECT_FALSE(source.isPlaying());
    seconds(1);
    EXPECT_TRUE(source.isPlaying());
}

}  // namespace
