// Small motions and starters that give the world life without game logic: random tree headings, scrolling
// textures, spinning and running objects, followers, animations and particles started by a trigger or at
// start, a fixed material choice, the motion-blur switch and the selection display's frame keeper.
#pragma once

#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/reflection.h"
#include "platform/kits/options_display.h"
#include "platform/render/render_components.h"

namespace platform {
class Animator;
}

namespace game {

// Turns its object about its own up axis to a random heading when enabled and on start, then switches
// itself off, so every enabling turns the object once. The headings come from a stream of the tree's own,
// seeded by the game's seed and where the tree stands: planting trees leaves the draws of everything else
// (traffic, pedestrians, rewards) as they were.
class RandomHeading : public platform::Component {
  public:
    void onEnable() override { turn(); }
    void start() override { turn(); }

  private:
    void turn();
    platform::Random headings_;
    bool seeded_ = false;
};

class rRotate_V1_Trees : public RandomHeading {
  public:
    static void describe(platform::TypeBuilder<rRotate_V1_Trees>&) {}
};
class rRotate_V2_Trees : public RandomHeading {
  public:
    static void describe(platform::TypeBuilder<rRotate_V2_Trees>&) {}
};
class rRotate_V3_Trees : public RandomHeading {
  public:
    static void describe(platform::TypeBuilder<rRotate_V3_Trees>&) {}
};

// The texture offset of its renderer's material runs with game time (a treadmill belt, a river).
class Scroll : public platform::Component {
  public:
    float scrollSpeed_X = 0.5f, scrollSpeed_Y = 0.5f;
    void update() override;
    static void describe(platform::TypeBuilder<Scroll>& b);
};

class Rotation : public platform::Component {
  public:
    float speed = 0;  // degrees per second about its own forward axis
    void update() override;
    static void describe(platform::TypeBuilder<Rotation>& b);
};

// Speeds up to one unit a frame and runs along world z; the step is per frame, not per second.
class Runner : public platform::Component {
  public:
    float speed = 0.01f;
    float acceleration = 1;
    void update() override;
    static void describe(platform::TypeBuilder<Runner>& b);
};

class Follow : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> follow_to;
    void update() override;
    static void describe(platform::TypeBuilder<Follow>& b);
};

// Holds its object's state machine still until anything enters its trigger volume.
class AnimatorON : public platform::Component {
  public:
    platform::Ref<platform::Animator> anim;
    void start() override;
    void onTriggerEnter(platform::Collider& other) override;
    static void describe(platform::TypeBuilder<AnimatorON>& b);
};

class Particle_play : public platform::Component {
  public:
    platform::Ref<platform::ParticleEffect> ps;
    void start() override;
    static void describe(platform::TypeBuilder<Particle_play>& b);
};

// Gives its renderer the second material of the list; a list shorter than two leaves the renderer alone.
class ForMaterial : public platform::Component {
  public:
    std::vector<platform::AssetRef<platform::Material>> material_m;
    platform::Ref<platform::MeshRenderer> rend;
    void start() override;
    static void describe(platform::TypeBuilder<ForMaterial>& b);
};

class BlurOnOff : public platform::Component {
  public:
    void Blur_on();
    void Blur_off();
    static void describe(platform::TypeBuilder<BlurOnOff>& b);

  private:
    void setBlur(bool on);
};

class DisplayFrame : public platform::Component {
  public:
    platform::Ref<platform::OptionsDisplay> displaySelectdObjects;
    std::string tarAnimation;
    float curAnimationFrame = 0;
    int lastFrameInt = 0, curFrameInt = 0;
    void onEnable() override;
    static void describe(platform::TypeBuilder<DisplayFrame>& b);
};

}  // namespace game
