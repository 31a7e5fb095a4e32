#include "platform/kits/loading_screen.h"

#include <cmath>

namespace platform {

void LoadingScreen::describe(TypeBuilder<LoadingScreen>& b) {
    b.field("sceneName", &LoadingScreen::sceneName);
    b.field("progressBar", &LoadingScreen::progressBar);
    b.field("progressText", &LoadingScreen::progressText);
}

void LoadingScreen::start() {
    if (sceneName.empty()) return;
    operation_ = SceneManager::of(object().engine()).loadSceneAsync(sceneName, LoadMode::Single);
    show();
}

void LoadingScreen::update() {
    show();
    // A failed load leaves this screen up; say once why, so the player is not left guessing in the log.
    if (operation_ && !operation_->error().empty() && !reported_) {
        reported_ = true;
        logError("loading screen: \"{}\" failed: {}", sceneName, operation_->error());
    }
}

void LoadingScreen::show() {
    float p = progress();
    if (progressBar) progressBar->SetFillAmount(p);
    if (progressText) progressText->SetText(fmt::format("{}%", static_cast<int>(std::lround(p * 100.0f))));
}

}  // namespace platform
