/*
 * Raises Point's shared counter when a collision with a "checkpoint" object begins, and refreshes
 * its label every frame.
 */
#include "game/missions/ball.h"

#include "game/missions/checkpoints.h"

namespace game {

void SciptForGndak::update() { Point::showCount(); }

void SciptForGndak::onCollisionEnter(const platform::Collision& c) {
    if (c.collider && c.collider->object().compareTag("checkpoint")) ++Point::point;
}

}  // namespace game
