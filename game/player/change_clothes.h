// The wardrobe: standing at it offers a button that puts the character before the mirror, glides the camera
// between close-ups of each clothing category and plays the door sequences; dragging turns the character.
#pragma once

#include <vector>

#include "platform/core/reflection.h"
#include "platform/kits/timeline_player.h"

namespace platform {
class Camera;
}

namespace game {

class Change_clothes : public platform::Component {
  public:
    std::vector<platform::Ref<platform::SceneObject>> main_canvas;
    platform::Ref<platform::SceneObject> clothes_canvas;
    platform::Ref<platform::SceneObject> shirt_panel, pant_panel, hair_panel, shoes_panel, acces_panel;
    platform::Ref<platform::SceneObject> button;
    platform::Ref<platform::SceneObject> Player;
    platform::Ref<platform::Camera> main_camera;
    platform::AssetRef<platform::Sequence> open, close;

    bool shirt_b = false, pant_b = false, hair_b = false, shoes_b = false, acces_b = false;
    // 0 closed (the camera is left alone), 1 basic view, 2..6 top, bottom, head, shoes, accessories.
    int i = 0;
    platform::Ref<platform::TimelinePlayer> timeline;
    platform::Vec3 cam_basic{10, 2.475f, 6.65f};
    platform::Vec3 cam_top{9.2f, 2.47f, 6.65f};
    platform::Vec3 cam_bottom{9.4f, 1.89f, 6.65f};
    platform::Vec3 cam_head{9, 2.72f, 6.65f};
    platform::Vec3 cam_shoes{9, 1.4f, 6.65f};
    platform::Vec3 cam_acces{9.3f, 2.61f, 6.65f};
    platform::Quat cam_basic_rot = platform::euler({15, -90, 0});

    void start() override;
    void update() override;
    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

    void Open_wardrobe();
    void Cam_Basic();
    void Cam_Top();
    void Cam_Bottom();
    void Cam_Head();
    void Cam_Shoes();
    void Cam_Acces();
    void End();
    void End_func();

    static void describe(platform::TypeBuilder<Change_clothes>& b);

  private:
    struct Category {
        platform::Ref<platform::SceneObject>& panel;
        bool& flag;
        int view;
    };
    Category category(int view);
    void pick(int view);
    void closePanels();
    void setFollowCamera(bool on);
    void playSequence(const platform::AssetRef<platform::Sequence>& s);
};

// A wardrobe panel's slide: follows the "open" bool of its object's animator, gliding its rect between the
// shown spot and a hidden one off the screen's edge, where no finger reaches it.
class PanelSlide : public platform::Component {
  public:
    float shownX = 0, hiddenX = -400;  // anchored x, canvas units
    float speed = 2400;                // canvas units per second

    void lateUpdate() override;
    static void describe(platform::TypeBuilder<PanelSlide>& b);
};

// Turns the character about its vertical axis while a finger drags over the area it sits on.
class Player_rot : public platform::Component {
  public:
    float rotationSpeed = 0.2f;
    platform::Ref<platform::Transform> player;

    void onDrag(const platform::PointerEvent& e) override;
    static void describe(platform::TypeBuilder<Player_rot>& b);
};

}  // namespace game
