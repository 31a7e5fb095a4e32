// The main menu: Play into the garage or the home by story level, store and policy links, Exit; and the
// starting money a new (or broke) player finds there.
#pragma once

#include <string>

#include "platform/core/reflection.h"

namespace game {

class MenuScript : public platform::Component {
  public:
    std::string rate;
    std::string more_games;
    bool isProcessing = false;

    void awake() override;
    void start() override;
    void Play();
    void Rate();
    void MoreGames();
    void PromoGame1();
    void PromoGame2();
    void PromoGame3();
    void PromoGame4();
    void PromoGame5();
    void PP();
    void Exit();
    static void describe(platform::TypeBuilder<MenuScript>& b);
};

class ApplicationManager : public platform::Component {
  public:
    void Quit();
    static void describe(platform::TypeBuilder<ApplicationManager>& b);
};

}  // namespace game
