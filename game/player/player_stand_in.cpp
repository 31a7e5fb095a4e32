/*
 * Turns movement input into a level step along the object's own heading, scaled by speed and frame
 * time, and stands still while driving.
 */
#include "game/player/player_stand_in.h"

#include "game/vehicles/game_control.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace game {

void PlayerStandIn::describe(platform::TypeBuilder<PlayerStandIn>& b) {
    b.field("speed", &PlayerStandIn::speed);
}

void PlayerStandIn::update() {
    if (GameControl::driving) return;
    // Rooms without a hub still let a person walk to the door.
    platform::Vec2 move{0};
    if (auto fromHub = GameControl::moveInput())
        move = *fromHub;
    else if (!GameControl::manager)
        move = {platform::input().getAxis("Horizontal"), platform::input().getAxis("Vertical")};
    if (move == platform::Vec2(0)) return;
    // Two keys at once give (1, 1), length 1.41, cut to 1 so diagonals are no faster; a
    // half-pushed stick stays slow.
    if (glm::length(move) > 1) move = glm::normalize(move);
    float step = speed * object().engine().time().deltaTime;
    platform::Transform& t = transform();
    platform::Vec3 forward = t.forward();
    forward.y = 0;
    // Looking straight up or down leaves no level heading to normalize, so world +Z stands in.
    if (glm::length(forward) < 1e-4f) forward = {0, 0, 1};
    forward = glm::normalize(forward);
    platform::Vec3 right{forward.z, 0, -forward.x};
    t.setPosition(t.position() + (right * move.x + forward * move.y) * step);
}

}  // namespace game
