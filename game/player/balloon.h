// The hot-air balloon: board in its basket, fly with five held buttons along the camera's axes at a steady
// 6 m/s, sway gently while idle, and leave.
#pragma once

#include "platform/core/reflection.h"

namespace platform {
class Rigidbody;
}

namespace game {

class MyController : public platform::Component {
  public:
    platform::Ref<platform::SceneObject> player;
    platform::Ref<platform::SceneObject> sitpoint;
    platform::Ref<platform::SceneObject> in_button;
    platform::Ref<platform::SceneObject> out_button;
    platform::Ref<platform::SceneObject> playerpanel;
    platform::Ref<platform::SceneObject> ballonpanel;
    platform::Ref<platform::SceneObject> cam;

    bool sit = false;
    bool go_up = false, go_down = false, go_left = false, go_right = false, go_forward = false;
    bool ind_click = false;
    float time = 0;
    platform::Vec3 arag{0};
    bool ind_forward_l = true, ind_forward_r = false, ind_right = false;

    static constexpr float kSpeed = 6;
    static constexpr float kRamp = 0.01f;  // per frame, whatever its length
    static constexpr float kAboardCamera = 7.5f;
    static constexpr float kOnFootCamera = 3.2f;

    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;
    void update() override;

    void In_Ballon();
    void Out_Ballon();
    void D_Up() { press(go_up, true); }
    void D_Down() { press(go_down, true); }
    void D_Left() { press(go_left, false); }
    void D_Right() { press(go_right, false); }
    void D_Forward() { press(go_forward, false); }
    void D_Up_Break() { release(go_up, true, ind_right); }
    void D_Down_Break() { release(go_down, true, ind_right); }
    void D_Left_Break() { release(go_left, false, ind_forward_l); }
    void D_Right_Break() { release(go_right, false, ind_forward_r); }
    void D_Forward_Break() { release(go_forward, false, ind_right); }

    static void describe(platform::TypeBuilder<MyController>& b);

  private:
    platform::Rigidbody* body() const;
    void hold(bool altitude);  // freeze rotation, and the height unless `altitude` may change
    void press(bool& flag, bool vertical);
    void release(bool& flag, bool vertical, bool& sway);
    void moveToward(const platform::Vec3& d);
    void tilt(const platform::Vec3& v);
    void setCameraDistance(float d);
};

}  // namespace game
