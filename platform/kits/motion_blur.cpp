#include "platform/kits/motion_blur.h"

#include "platform/core/engine.h"
#include "platform/ui/canvas.h"

namespace platform {

void MotionBlur::onEnable() {
    Camera* cam = getComponent<Camera>();
    // Only a camera that draws to the screen is blurred; one drawing into a UI texture keeps its target.
    if (!cam || !cam->targetTexture.empty()) return;
    camera_ = cam;
    savedTarget_ = cam->targetTexture;
    savedWidth_ = cam->targetWidth;
    savedHeight_ = cam->targetHeight;
    frame_ = 0;
    if (!overlay_) {
        // Under the camera's object, so it goes wherever the camera goes (off with it, destroyed with it).
        SceneObject& o = engine().createObject("MotionBlur Overlay", &transform());
        auto& canvas = o.addComponent<Canvas>();
        canvas.sortOrder = -32768;
        canvas.scaleMode = Canvas::ScaleMode::ConstantPixelSize;
        auto image = [&](const char* name) -> Image& {
            Image& img = engine().createObject(name, &o.transform()).addComponent<Image>();
            img.raycastTarget = false;
            return img;
        };
        current_ = &image("Current");
        previous_ = &image("Previous");
        overlay_ = &o;
    }
    // Shown from the first lateUpdate, once it has textures to show.
    overlay_->setActive(false);
}

void MotionBlur::lateUpdate() {
    Camera* cam = camera_.get();
    if (!cam || !current_ || !previous_) return;
    const std::string base = "motionblur" + ResolveContext::liveHandle(this) + "/";
    const std::string now = base + std::to_string(frame_ % 2),
                      before = base + std::to_string((frame_ + 1) % 2);
    if (overlay_ && !overlay_->activeSelf()) overlay_->setActive(true);
    cam->targetTexture = now;
    cam->targetWidth = std::max(engine().device().screenWidth(), 1);
    cam->targetHeight = std::max(engine().device().screenHeight(), 1);
    current_->sprite = now;
    previous_->sprite = before;
    // The other texture holds a picture only from the second frame on.
    previous_->color.a = frame_ > 0 ? std::clamp(amount, 0.0f, 0.9f) : 0.0f;
    ++frame_;
}

void MotionBlur::restore() {
    if (Camera* cam = camera_.get()) {
        cam->targetTexture = savedTarget_;
        cam->targetWidth = savedWidth_;
        cam->targetHeight = savedHeight_;
    }
    camera_.reset();
}

void MotionBlur::onDisable() {
    restore();
    if (SceneObject* o = overlay_.get(); o && !o->destroyed()) o->setActive(false);
}

void MotionBlur::onDestroy() {
    restore();
    if (SceneObject* o = overlay_.get(); o && !o->destroyed()) engine().destroy(*o);
}

}  // namespace platform
