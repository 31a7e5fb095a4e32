// The fifteen missions, each on its start marker: the marker offers the mission, a checkpoint chain to follow
// and a reward to collect; countdown and relay timers, the truck's loose cargo, and the relay triggers.
#pragma once

#include <string>

#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"
#include "platform/ui/graphics.h"

namespace game {

enum class MissionKind { Plain, Countdown, Relay, Cargo };

// What tells one mission of the family from another.
struct MissionTraits {
    int number;
    MissionKind kind;
    const char* marker;     // the name of the marker field
    const char* sign;       // the name of the sign field, or null
    const char* offerTag;   // who the marker offers the mission to
    bool counterOnScreen;   // the checkpoint counter is shown while it runs
    const char* holderTag;  // cargo: the holder of the boxes, found by tag at the start
    bool keepsResult;       // a finished mission stays finished; the others are never offered at all
};

class Mission : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> Arrow;
    platform::Ref<platform::SceneObject> InfoPanel;
    platform::Ref<platform::SceneObject> RewardPanel;
    platform::Ref<platform::SceneObject> CheckpointController;
    platform::Ref<platform::SceneObject> AudioEffect;
    platform::Ref<platform::SceneObject> marker;
    platform::Ref<platform::SceneObject> sign;
    int money = 0;
    int gem = 0;

    // Countdown and relay.
    platform::Ref<platform::SceneObject> CheckpointPanel;
    platform::Ref<platform::SceneObject> CheckpointText;
    platform::Ref<platform::AudioSource> source;
    int point = 0;
    platform::Ref<platform::Text> text;
    float i = 0;
    float j = 0;
    bool ind = false;
    int k = 0;
    platform::Ref<platform::SceneObject> Timepanel;
    platform::Ref<platform::SceneObject> slider;
    platform::Ref<platform::Animator> anim;

    // Cargo.
    platform::Ref<platform::SceneObject> TruckPanel;
    platform::Ref<platform::SceneObject> FallPanel;
    bool Begin = false;
    platform::Ref<platform::SceneObject> Box;
    platform::Ref<platform::SceneObject> BoxStart;
    platform::Ref<platform::SceneObject> BoxFinish;

    static constexpr float kRelayLeg = 12;
    static constexpr float kRelayWarning = 8;
    static constexpr float kCountdownWarning = 10;

    explicit Mission(const MissionTraits& traits) : traits_(traits) {}
    const MissionTraits& traits() const { return traits_; }
    // Between StartMission and the end of the run (reward, time-out or break).
    bool running() const { return running_; }

    void start() override;
    void update() override;
    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

    void StartMission();
    // The reward action of every member (GetReward1 ... GetReward15).
    void collectReward();
    void TimeOut();
    void MissionBreak();

    // Adds the fields and actions that the member's kind has.
    template <class T>
    static void describeMember(platform::TypeBuilder<T>& t, const MissionTraits& m, const char* rewardAction);

  private:
    void countdown();
    void relay();
    void endRun();
    platform::Routine pan();
    const MissionTraits& traits_;
    bool running_ = false;
};

extern const MissionTraits kMissionTraits[15];

#define GAME_MISSION(N, NN)                                           \
    class Mission##NN : public Mission {                              \
      public:                                                         \
        Mission##NN() : Mission(kMissionTraits[N - 1]) {}             \
        static void describe(platform::TypeBuilder<Mission##NN>& t) { \
            describeMember(t, kMissionTraits[N - 1], "GetReward" #N); \
        }                                                             \
    };
GAME_MISSION(1, 01)
GAME_MISSION(2, 02)
GAME_MISSION(3, 03)
GAME_MISSION(4, 04)
GAME_MISSION(5, 05)
GAME_MISSION(6, 06)
GAME_MISSION(7, 07)
GAME_MISSION(8, 08)
GAME_MISSION(9, 09)
GAME_MISSION(10, 10)
GAME_MISSION(11, 11)
GAME_MISSION(12, 12)
GAME_MISSION(13, 13)
GAME_MISSION(14, 14)
GAME_MISSION(15, 15)
#undef GAME_MISSION

// One of the six loose boxes of a cargo mission: a fall restores and freezes them all and breaks the run.
class BoxScript : public platform::Component {
  public:
    platform::Vec3 pos{0};
    platform::Quat rot = platform::kIdentity;
    platform::Ref<platform::SceneObject> Mis;

    explicit BoxScript(const char* missionTag) : missionTag_(missionTag) {}
    void awake() override;
    void onEnable() override;
    void onCollisionEnter(const platform::Collision& c) override;
    template <class T>
    static void describe(platform::TypeBuilder<T>& t) {
        t.template field<platform::Vec3>("pos", &BoxScript::pos)
            .template field<platform::Quat>("rot", &BoxScript::rot)
            .template field<platform::Ref<platform::SceneObject>>("Mis", &BoxScript::Mis);
    }

  private:
    const char* missionTag_;
};

class BoxScript1 : public BoxScript {
  public:
    BoxScript1() : BoxScript("Mission1") {}
};
class BoxScript2 : public BoxScript {
  public:
    BoxScript2() : BoxScript("Mission7") {}
};
class BoxScript3 : public BoxScript {
  public:
    BoxScript3() : BoxScript("Mission8") {}
};

// A relay trigger: reaching it starts the next leg.
class Animsetbool : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> mission;
    platform::Ref<platform::SceneObject> obj;
    void onTriggerEnter(platform::Collider& other) override;
    static void describe(platform::TypeBuilder<Animsetbool>& t);
};
class Animsetbool1 : public Animsetbool {};

template <class T>
void Mission::describeMember(platform::TypeBuilder<T>& t, const MissionTraits& m, const char* rewardAction) {
    using R = platform::Ref<platform::SceneObject>;
    t.template field<R>("Arrow", &Mission::Arrow)
        .template field<R>("InfoPanel", &Mission::InfoPanel)
        .template field<R>("RewardPanel", &Mission::RewardPanel)
        .template field<R>("CheckpointController", &Mission::CheckpointController)
        .template field<R>("AudioEffect", &Mission::AudioEffect)
        .template field<R>(m.marker, &Mission::marker)
        .template field<int>("money", &Mission::money)
        .template field<int>("gem", &Mission::gem);
    if (m.sign) t.template field<R>(m.sign, &Mission::sign);
    bool timed = m.kind == MissionKind::Countdown || m.kind == MissionKind::Relay;
    if (timed || m.counterOnScreen)
        t.template field<R>("CheckpointPanel", &Mission::CheckpointPanel)
            .template field<R>("CheckpointText", &Mission::CheckpointText);
    if (timed)
        t.template field<platform::Ref<platform::AudioSource>>("source", &Mission::source)
            .template field<int>("point", &Mission::point)
            .template field<float>("i", &Mission::i)
            .template field<bool>("ind", &Mission::ind)
            .template field<R>("Timepanel", &Mission::Timepanel);
    if (m.kind == MissionKind::Countdown)
        t.template field<platform::Ref<platform::Text>>("text", &Mission::text)
            .template field<float>("j", &Mission::j)
            .template field<int>("k", &Mission::k);
    if (m.kind == MissionKind::Relay)
        t.template field<R>("slider", &Mission::slider)
            .template field<platform::Ref<platform::Animator>>("anim", &Mission::anim);
    if (m.kind == MissionKind::Cargo)
        t.template field<R>("TruckPanel", &Mission::TruckPanel)
            .template field<R>("FallPanel", &Mission::FallPanel)
            .template field<bool>("Begin", &Mission::Begin)
            .template field<R>("Box", &Mission::Box)
            .template field<R>("BoxStart", &Mission::BoxStart)
            .template field<R>("BoxFinish", &Mission::BoxFinish);
    t.action("StartMission", &Mission::StartMission);
    t.action(rewardAction, &Mission::collectReward);
    if (timed) t.action("TimeOut", &Mission::TimeOut);
    if (m.kind == MissionKind::Cargo) t.action("MissionBreak", &Mission::MissionBreak);
}

}  // namespace game
