/*
 * Drives cars along linked road nodes and keeps the population limits, shared player references
 * and status display in AIContoller. Each frame AIVehicle::update clears the previous brake, casts
 * the obstacle rays, runs the blocked cycle, advances along the nodes and then derives accelerator
 * and steering, which writeInput packs into the input. AIControl supplies the path, and at a
 * junction RandomWay draws the way out, the direction of travel and the lane. The order matters:
 * the blocked cycle needs this frame's hits, and the accelerator needs the final brake.
 */
#include "game/police/ai_vehicle.h"

#include <fmt/format.h>

#include <charconv>

#include "game/police/junctions.h"
#include "game/police/road_graph.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/project.h"
#include "platform/core/random.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_components.h"
#include "platform/ui/gui.h"

namespace game {

// Empty until AIContoller::awake has run, so readers check it first.
platform::Ref<AIContoller> AIContoller::manager;

namespace {

// Sideways start of the ray, followed by the factors that trafficRay scales by the car's own ray
// angle and length.
struct RaySlot {
    float origin, x, z;
    TrafficRay::Side side;
};
// With an angle and length factor of 1, the fourth slot starts 1 to the left, points along (-3, 0,
// 6) and is 6 long. The order counts, because lookAhead lets a later slot overwrite an earlier
// one's steering.
constexpr RaySlot kSlots[6] = {
    {-1, -1, 7, TrafficRay::Left}, {0, 0, 10, TrafficRay::Centre}, {1, 1, 7, TrafficRay::Right},
    {-1, -3, 6, TrafficRay::Left}, {0, 0, -1, TrafficRay::Back},   {1, 3, 6, TrafficRay::Right},
};

// Seconds a blocked car waits before braking and backing off: [side][police?] as {min, max}.
constexpr float kWait[3][2][2] = {
    {{2, 5}, {2, 3}},          // left
    {{5, 10}, {4.5f, 5.5f}},   // centre
    {{2.5f, 5}, {2.5f, 3.5f}}  // right
};

// Stops exactly on the target without passing it, which is why the timers can be compared with ==
// 0, == 1 and == 3.
float countToward(float x, float target, float dt) { return platform::moveTowards(x, target, dt); }

Node* nodeOf(const platform::Ref<platform::Transform>& t) {
    return t ? t->object().getComponent<Node>() : nullptr;
}

bool isJunction(const platform::Ref<platform::Transform>& t) {
    return t && t->object().getComponent<WaysControl>();
}

// The angle between two legs of a way, seen from above.
float turnAngle(platform::Vec3 from, platform::Vec3 via, platform::Vec3 to) {
    // Heights are dropped so that a slope does not count as a turn. Going from (0, 0, 0) via (0,
    // 0, 10) to (10, 0, 10) gives 90, and straight on gives 0; a leg of almost no length has no
    // direction and also counts as 0.
    const platform::Vec3 in{via.x - from.x, 0, via.z - from.z}, out{to.x - via.x, 0, to.z - via.z};
    if (glm::length(in) < 1e-3f || glm::length(out) < 1e-3f) return 0;
    return platform::angle(in, out);
}

}  // namespace

TrafficRay trafficRay(int slot, float rayCastAngle, float rayCastLentgh, float rayCastBackLentgh) {
    const RaySlot& s = kSlots[slot];
    if (s.side == TrafficRay::Back) {
        // Backward, as long as the back factor says: looked at only while the car backs off.
        return {s.origin, {0, 0, -1}, rayCastBackLentgh * rayCastLentgh, s.side};
    }
    // The length follows the forward factor alone, so a wider angle swings the ray outward without
    // making it longer.
    return {s.origin, {s.x * rayCastAngle, 0, s.z * rayCastLentgh}, s.z * rayCastLentgh, s.side};
}

bool AIVehicle::onPoliceLayer() const {
    return object().layer() == platform::ProjectSettings::instance().layer("Police");
}

void AIVehicle::start() {
    vec = object().engine().findWithTag("Player");
    if (AIContoller::manager) player = AIContoller::manager->player;
    currentFwdSpeed = forwardSpeed;
    // Cars that start in another state never run the AI.
    AIActive = vehicleStatus == VehicleStatus::AI;
    if (AIActive) {
        Node* n = nodeOf(currentNode);
        // Any other mode leaves oneWay as it was set.
        if (n && n->mode == "OnWay") oneWay = true;
    }
}

void AIVehicle::writeInput() { input = VehicleInput{AIAccel, AISteer, AIBrake, false}; }

void AIVehicle::update() {
    const float dt = object().engine().time().deltaTime;
    AIContoller* m = AIContoller::manager.get();
    // A chasing police car gives up far behind; its count is released by its despawner as it goes.
    if (chepe && m && m->player &&
        glm::length(m->player->position() - transform().position()) > kChaseLeash) {
        object().engine().destroy(object());
        return;
    }
    if (!AIActive) return;

    // Decisions are rebuilt from nothing each frame: the steps below only need to raise the brake,
    // and a light that has turned or an obstacle that has gone releases the car by itself.
    trafficStop = false;
    AIBrake = false;
    currentFwdSpeed = forwardSpeed;
    // The push away from obstacles fades when nothing is hit; further down it is pulled toward
    // this frame's hits.
    if (raycastSteer != 0) raycastSteer = platform::smoothStep(raycastSteer, 0, dt * 10);

    // Must run before blockedCycle, which needs to know whether anything was hit this frame, and
    // may itself set RearGear.
    lookAhead();

    const platform::Transform& eye = raycastPoint ? *raycastPoint : transform();
    if (!chepe && !paxa && player && glm::length(eye.position() - player->position()) < kPlayerStop)
        AIBrake = true;

    if (RearGear) blockedCycle(hitThisFrame_);

    // The node and its light first, so a car held at red lifts off the accelerator in the same frame.
    AIControl();
    // Skipped in the blocked cycle, where the turn ahead would otherwise brake a car that is
    // backing off.
    if (!RearGear) slowForTurn();

    // A forward speed of 25 gives an accelerator of 0.5. In the blocked cycle the car rolls
    // without power until stopTimer reaches 3, and then reverses at 25 / -100 = -0.25.
    if (!AIBrake && !RearGear)
        AIAccel = currentFwdSpeed / 50;
    else
        AIAccel = stopTimer == 3 ? currentFwdSpeed / -100 : 0;

    // Positive steers right. An obstacle 6 away on the left gives 10 - 6 = 4, one 6 away on the
    // right gives -4, and both together cancel out, so the car keeps to the middle of a gap.
    raycastSteer = platform::smoothStep(raycastSteer, (steerL_ + steerR_) * 50, dt * 5);
    // targetAngle is still the previous frame's here. Once stopTimer has started the sign flips: a
    // target at 20 degrees gives 0.33 going forward but -0.5 for backing off, which swings the
    // nose toward the target.
    AISteer =
        platform::smoothStep(AISteer, stopTimer != 0 ? targetAngle / -40 : targetAngle / 60, steerSpeed / 3);

    if (!nextNode) {
        // Nothing to steer at (a broken link, or a junction with no way out): stand still rather than drift.
        AIBrake = true;
        AIAccel = 0;
        return;
    }
    // laneAngle reads nextNode without a check, so it has to stay below the return above. The
    // clamp keeps a strong obstacle push from asking for more than 65 degrees: a lane angle of 10
    // plus a push of 200 becomes 65.
    targetAngle = std::clamp(laneAngle() + raycastSteer, -65.0f, 65.0f);
}

AIVehicle::TurnAhead AIVehicle::turnAhead() const {
    if (!currentNode || !nextNode) return {};
    // At a junction whose way out is drawn the turn is the junction's, from the road the car came by.
    if (isJunction(currentNode)) {
        // Until RandomWay has drawn the exit, nextNode does not yet tell where the car will turn.
        if (!waysActive || !lastNode) return {};
        return {turnAngle(lastNode->position(), currentNode->position(), nextNode->position()),
                currentNode->position()};
    }
    // Heading for a junction, whose way is drawn only once the car is there: the sharpest way it may draw.
    if (auto* junction = nextNode->object().getComponent<WaysControl>()) {
        float sharpest = 0;
        // The way leading back to the current node is left out, because its angle of about 180
        // degrees would make each junction look like a U-turn.
        for (int k = 1; k <= std::min(junction->ways, 4); ++k)
            if (const auto& way = *junction->way(k); way && way.get() != currentNode.get())
                sharpest = std::max(
                    sharpest, turnAngle(currentNode->position(), nextNode->position(), way->position()));
        return {sharpest, nextNode->position()};
    }
    // Along a road: at the node steered at, toward the one after it.
    Node* n = nodeOf(nextNode);
    // The node after next is chosen by the same rule as in AIControl: Left follows previousNode
    // and Right follows nextNode. Center has no direction of travel, so no turn is known.
    if (!n) return {};
    const platform::Ref<platform::Transform>& after =
        wayMove == WayMove::Left ? n->previousNode : n->nextNode;
    if (wayMove == WayMove::Center || !after) return {};
    return {turnAngle(currentNode->position(), nextNode->position(), after->position()),
            nextNode->position()};
}

// The angle from the car's heading to its lane at the next node, positive to the right.
// widthDistance shifts the aim sideways: a node 20 straight ahead with a lane offset of 3 gives
// about 8.5 degrees. nextNode must be set.
float AIVehicle::laneAngle() const {
    const platform::Vec3 p = transform().inverseTransformPoint(nextNode->position());
    return glm::degrees(std::atan2(p.x + widthDistance, p.z));
}

// Brakes when the car is faster than the coming turn allows. The allowed speed shrinks with the
// angle, so a 180 degree turn gets half of kRightAngleSpeed.
void AIVehicle::slowForTurn() {
    // The speed a turn of this many degrees is taken at; any speed for a gentle one.
    auto safe = [](float angle) { return angle <= kGentleTurn ? INFINITY : kRightAngleSpeed * 90 / angle; };
    const platform::Transform& eye = raycastPoint ? *raycastPoint : transform();
    const TurnAhead turn = turnAhead();
    // Distance adds to the allowed speed, so braking begins gradually on approach. A gentle turn
    // contributes INFINITY, which stays infinite after the sum and sets no limit.
    float allowed = safe(turn.angle) + kTurnApproach * glm::length(turn.at - eye.position());
    // A turn not yet finished: the lane ahead still lies off the car's heading.
    if (nextNode) allowed = std::min(allowed, safe(std::abs(laneAngle())));
    // Braked only while faster than that, so the wheels still steer in the turn.
    if (vehicleSpeed > allowed) AIBrake = true;
}

void AIVehicle::lookAhead() {
    // Cleared before the early return, so without a physics world the car sees a free road instead
    // of old hits.
    steerL_ = steerR_ = 0;
    hitThisFrame_ = false;
    auto* world = platform::PhysicsWorld::get();
    if (!world) return;
    const platform::Transform& eye = raycastPoint ? *raycastPoint : transform();
    const platform::Quat rot = transform().rotation();
    // The rear ray counts only in the reversing phase, after the braking part of the cycle is
    // over.
    const bool backingOff = RearGear && stopTimer == 3;
    // The slots share steerL_ and steerR_, and the last hit wins: a centre hit replaces the inner
    // left value with 5, and the outer left ray can replace that again.
    for (int slot = 0; slot < 6; ++slot) {
        const TrafficRay ray = trafficRay(slot, rayCastAngle, rayCastLentgh, rayCastBackLentgh);
        if (ray.length <= 0 || (ray.side == TrafficRay::Back && !backingOff)) continue;
        // The offset is turned with the car, so the rays start side by side across its front
        // whatever its heading.
        const platform::Vec3 origin = eye.position() + rot * platform::Vec3(ray.originOffset, 0, 0);
        // The direction is normalised because the reach is passed separately; triggers are ignored
        // and do not count as obstacles.
        auto hit = world->raycast(origin, glm::normalize(rot * ray.direction), ray.length, layerMask,
                                  platform::QueryTriggers::Ignore);
        if (!hit || hit->object == &object()) continue;
        const float d = hit->distance;
        if (ray.side == TrafficRay::Back) {
            AIBrake = true;  // backing off stops short of what is behind
            continue;
        }
        hitThisFrame_ = true;
        if (ray.side == TrafficRay::Centre) {
            steerL_ = 5;
            // A centre hit always steers, but only one closer than 5 counts as blocked; at the
            // sides the limit is 0.5, since cars pass close by each other.
            if (d < 5) startBlockedCycle(ray.side);
        } else {
            if (ray.side == TrafficRay::Left)
                steerL_ = 10 - d;
            else
                steerR_ = d - 10;
            // Each side ray that hits takes 1 off the speed for this frame only: with all four
            // hitting, 25 becomes 21 and the accelerator drops from 0.5 to 0.42.
            if (vehicleSpeed > 10) currentFwdSpeed -= 1;
            if (d < 0.5f) startBlockedCycle(ray.side);
        }
        // Queue behind a car held by a light when it heads the same way or the opposite way.
        if (auto* other = hit->transform().root()->object().getComponent<AIVehicle>();
            other && other != this && other->trafficStop &&
            std::abs(glm::dot(other->transform().rotation(), rot)) > 0.5f)
            AIBrake = other->AIBrake;
    }
}

void AIVehicle::startBlockedCycle(TrafficRay::Side side) {
    // The wait is drawn and the horn sounded only when a cycle begins. Later hits in the same
    // cycle arrive with RearGear set and leave the timer alone.
    if (waitingTime == 0 && !RearGear) {
        if (chepe || paxa) {
            waitingTime = 1;
        } else {
            // The side picks the row of kWait, so its values must match the order of the rows.
            // Back has no row; lookAhead handles that ray before it could get here. An ordinary
            // car blocked in front draws 5 to 10 s, one on the police layer 4.5 to 5.5 s.
            const auto& r = kWait[side][onPoliceLayer() ? 1 : 0];
            waitingTime = platform::random().range(r[0], r[1]);
        }
        if (horn) horn->play();
    }
    RearGear = true;
}

// Runs the phases of being blocked: first the wait counts down, then a car still blocked brakes
// for 3 s while stopTimer rises to 3, after which update makes it reverse. When the way has been
// free for 1 s the cycle ends and normal driving resumes.
void AIVehicle::blockedCycle(bool hitSomething) {
    const float dt = object().engine().time().deltaTime;
    if (waitingTime != 0) {
        waitingTime = countToward(waitingTime, 0, dt);
    } else if (hitSomething) {
        if (stopTimer != 3) {
            stopTimer = countToward(stopTimer, 3, dt);
            AIBrake = true;
        }
        // Any new hit restarts the free second, so a ray that flickers between hit and miss does
        // not end the cycle early.
        hittingTimer = 0;
    } else {
        hittingTimer = countToward(hittingTimer, 1, dt);
        if (hittingTimer == 1) {
            RearGear = false;
            stopTimer = 0;
        }
    }
}

// Advances the car along its nodes. Being within nextNodeDistance counts as arrival, and what
// happens next depends on whether the node reached is a junction or a point on a road.
void AIVehicle::AIControl() {
    const platform::Transform& eye = raycastPoint ? *raycastPoint : transform();
    const bool chasing = chepe && onPoliceLayer();
    // The last condition keeps a node already taken over from being taken again. A chasing car
    // arrives at the player's object instead of a node, which takes it off the road graph.
    if (nextNode && glm::length(eye.position() - nextNode->position()) < nextNodeDistance &&
        currentNode.get() != nextNode.get())
        currentNode = chasing && vec ? platform::Ref<platform::Transform>(&vec->transform()) : nextNode;
    if (!currentNode) return;

    if (auto* junction = currentNode->object().getComponent<WaysControl>()) {
        // The exit is drawn once per visit; without this flag a new one would be drawn on each
        // frame spent at the junction. Returning here also leaves lastNode on the road the car
        // came by, which RandomWay and turnAhead need.
        if (!waysActive) {
            nextNode = RandomWay(nextNode, junction->ways);
            waysActive = true;
        }
        return;
    }

    nodeComponenet = currentNode->object().getComponent<Node>();
    Node* n = nodeComponenet.get();
    // Accepts a null node, so it needs no check before this call.
    widthDistanceRefrash(n);
    if (n) {
        // A light applies only to cars coming toward it: one that entered the road at its
        // "PreviousPoint" end obeys the light at the "NextPoint" end, and the reverse. The light
        // at the end it came in by is ignored.
        const bool facesLight = (n->nodeState == "NextPoint" && myStatue == "PreviousPoint") ||
                                (n->nodeState == "PreviousPoint" && myStatue == "NextPoint");
        if (facesLight && n->trafficMode != TrafficMode::Go && !paxa) {
            AIBrake = true;
            // Seen by the cars behind, whose lookAhead copies the brake from a car with this flag.
            trafficStop = true;
            currentFwdSpeed = -1;
        }
    }

    // The target is set again on each frame, so the chase follows the player's object and the road
    // links are not used.
    if (chasing && vec) {
        lastNode = &transform();
        nextNode = &vec->transform();
    } else if (n && wayMove == WayMove::Left) {
        lastNode = currentNode;
        nextNode = n->previousNode;
    } else if (n && wayMove == WayMove::Right) {
        lastNode = currentNode;
        nextNode = n->nextNode;
    }
    // Back on a road, so the next junction may draw its way again.
    waysActive = false;
}

// Draws a way out of the junction at currentNode and returns its node, setting direction, lane and
// road end for it. Away from a junction, or with no open way, the node passed in comes back.
platform::Ref<platform::Transform> AIVehicle::RandomWay(platform::Ref<platform::Transform> node,
                                                        int maxWays) {
    WaysControl* j = currentNode ? currentNode->object().getComponent<WaysControl>() : nullptr;
    if (!j) return node;
    if (maxWays <= 1) {
        randomWays = 1;
    } else {
        // Every way that exists and does not lead back where the car came from; none leaves the node as it
        // is.
        platform::Ref<platform::Transform>* all[] = {&j->way1, &j->way2, &j->way3, &j->way4};
        const int modes[] = {j->way1Mode, j->way2Mode, j->way3Mode, j->way4Mode};
        int open[4];
        int count = 0;
        // Collects the usable way numbers, counted from 1: with four ways, arriving by the second,
        // open holds 1, 3, 4 and count is 3. The cap of 4 protects both arrays.
        for (int k = 1; k <= std::min(maxWays, 4); ++k)
            if (*all[k - 1] && all[k - 1]->get() != lastNode.get()) open[count++] = k;
        if (count > 0) {
            randomWays = open[platform::random().range(0, count)];
            const auto& way = *all[randomWays - 1];
            oneWay = modes[randomWays - 1] == 0;
            const std::string& name = way->object().name;
            int index = 0;
            // The leading digits of the way's name tell which end of the road it is: "1" is below
            // 2 and travels Right along nextNode, "14" travels Left along previousNode. A name
            // without leading digits leaves index at 0 and so means Right.
            std::from_chars(name.data(), name.data() + name.size(), index);
            wayMove = index < 2 ? WayMove::Right : WayMove::Left;
            node = way;
            // Remembers the end at which the road is entered; AIControl compares it with the nodes
            // to decide which lights apply.
            if (Node* wn = nodeOf(way)) myStatue = wn->nodeState;
        }
    }
    maxWidthDistance -= 0.1f;  // the next lane refresh draws again
    // The lane of the road turned into: the one come by may be wider, and its lane would run into the corner.
    if (node && node.get() != currentNode.get())
        widthDistanceRefrash(nodeOf(node));
    else if (lastNode)
        widthDistanceRefrash(nodeOf(lastNode));
    return node;
}

void AIVehicle::widthDistanceRefrash(Node* node) {
    if (chepe) {
        // Such a car has no lane offset and steers straight at its target.
        widthDistance = minWidthDistance = maxWidthDistance = 0;
        return;
    }
    // An equal width means the same road, so the car keeps its lane from node to node. RandomWay
    // lowers maxWidthDistance by 0.1 to get past this test, as a new road of equal width would
    // otherwise keep the old lane.
    if (!node || maxWidthDistance == node->widthDistance) return;
    if (node->mode == "TwoWay") {
        // With traffic both ways the offset stays at 3 or more, to one side of the node line: a
        // width of 8 draws from 3 to 8.
        minWidthDistance = 3;
        maxWidthDistance = std::clamp(node->widthDistance, 3.0f, 20.0f);
        widthDistance = platform::random().range(3.0f, maxWidthDistance);
    } else {
        maxWidthDistance = node->widthDistance;
        // On other roads both sides are open: a width of 5 draws from -5 to 5.
        widthDistance = platform::random().range(-node->widthDistance, node->widthDistance);
    }
}

void AIVehicle::describe(platform::TypeBuilder<AIVehicle>& b) {
    // The names and numbers tie stored values to the enumerators, so both must stay in step with
    // the enum definitions.
    platform::defineEnum<VehicleStatus>({{"EmptyOff", 0}, {"EmptyOn", 1}, {"AI", 2}, {"Player", 3}});
    platform::defineEnum<WayMove>({{"Center", 1}, {"Right", 2}, {"Left", 3}});
    b.field("vec", &AIVehicle::vec)
        .field("chepe", &AIVehicle::chepe)
        .field("paxa", &AIVehicle::paxa)
        .field("vehicleStatus", &AIVehicle::vehicleStatus)
        .field("forwardSpeed", &AIVehicle::forwardSpeed)
        .field("steerSpeed", &AIVehicle::steerSpeed)
        .field("nextNodeDistance", &AIVehicle::nextNodeDistance)
        .field("rayCastLentgh", &AIVehicle::rayCastLentgh)
        .field("rayCastBackLentgh", &AIVehicle::rayCastBackLentgh)
        .field("rayCastAngle", &AIVehicle::rayCastAngle)
        .field("raycastPoint", &AIVehicle::raycastPoint)
        .field("layerMask", &AIVehicle::layerMask)
        .field("trafficStop", &AIVehicle::trafficStop)
        .field("AIActive", &AIVehicle::AIActive)
        .field("currentNode", &AIVehicle::currentNode)
        .field("lastNode", &AIVehicle::lastNode)
        .field("nextNode", &AIVehicle::nextNode)
        .field("wayMove", &AIVehicle::wayMove)
        .field("myStatue", &AIVehicle::myStatue)
        .field("AIAccel", &AIVehicle::AIAccel)
        .field("AISteer", &AIVehicle::AISteer)
        .field("AIBrake", &AIVehicle::AIBrake)
        .field("oneWay", &AIVehicle::oneWay)
        .field("widthDistance", &AIVehicle::widthDistance)
        .field("minWidthDistance", &AIVehicle::minWidthDistance)
        .field("maxWidthDistance", &AIVehicle::maxWidthDistance)
        .field("vehicleSpeed", &AIVehicle::vehicleSpeed)
        .field("horn", &AIVehicle::horn)
        .field("waitingTime", &AIVehicle::waitingTime)
        .field("raycastSteer", &AIVehicle::raycastSteer)
        .field("currentFwdSpeed", &AIVehicle::currentFwdSpeed)
        .field("stopTimer", &AIVehicle::stopTimer)
        .field("targetAngle", &AIVehicle::targetAngle)
        .field("randomWays", &AIVehicle::randomWays)
        .field("wayActive", &AIVehicle::wayActive)
        .field("waysActive", &AIVehicle::waysActive)
        .field("RearGear", &AIVehicle::RearGear)
        .field("player", &AIVehicle::player)
        .field("nodeComponenet", &AIVehicle::nodeComponenet)
        .field("hittingTimer", &AIVehicle::hittingTimer)
        .field("automaticGear", &AIVehicle::automaticGear)
        .field("neutralGear", &AIVehicle::neutralGear)
        .field("currentGear", &AIVehicle::currentGear)
        .field("motorRPM", &AIVehicle::motorRPM)
        .field("powerShift", &AIVehicle::powerShift);
}

// The first limit that fits wins, so the tests must run from large to small: 3000 MB gives 7
// vehicles and 6 humans, 1201 MB gives 5 and 4, and 1200 MB gives 3 and 2.
AIContoller::Limits AIContoller::limitsFor(int memoryMB) {
    if (memoryMB >= 3501) return {10, 9};
    if (memoryMB >= 2501) return {7, 6};
    if (memoryMB > 1200) return {5, 4};
    return {3, 2};
}

// The main camera comes first and the vehicle camera stands in only while it is active and
// enabled. With neither the result is null, so callers must check it.
platform::Camera* AIContoller::playerView() {
    if (platform::Camera* cam = platform::Camera::main()) return cam;
    platform::SceneObject* chase = manager ? manager->vehicleCamera.get() : nullptr;
    auto* cam = chase ? chase->getComponent<platform::Camera>() : nullptr;
    return cam && cam->isActiveAndEnabled() ? cam : nullptr;
}

void AIContoller::awake() {
    const Limits l = limitsFor(object().engine().device().memoryMB());
    // The device's memory decides, replacing whatever limits were set on the component.
    maxVehicles = l.vehicles;
    maxHumans = l.humans;
    manager = this;
}

void AIContoller::update() {
    if (!showStatus) return;
    ++frameCount;
    // Real time is used, so slowed or stopped game time does not distort the frame rate.
    dt += object().engine().time().unscaledDeltaTime;
    if (dt > 1 / updateRate) {
        fps = static_cast<float>(frameCount) / dt;
        frameCount = 0;
        // Only one interval is taken off and the excess is carried over: at an updateRate of 4 the
        // interval is 0.25 s, and a sum of 0.26 leaves 0.01.
        dt -= 1 / updateRate;
    }
}

void AIContoller::onGui() {
    if (!showStatus) return;
    platform::gui::Style style;
    style.color = platform::Color(0, 0, 0, 1);
    platform::gui::label({10, 10, 300, 20}, fmt::format("Max Vehicles: {}/{}", currentVehicles, maxVehicles),
                         style);
    platform::gui::label({10, 30, 300, 20}, fmt::format("Max Humans: {}/{}", currentHumans, maxHumans),
                         style);
    platform::gui::label({10, 50, 300, 20}, fmt::format("FPS: {:.1f}", fps), style);
}

void AIContoller::describe(platform::TypeBuilder<AIContoller>& b) {
    b.field("maxVehicles", &AIContoller::maxVehicles)
        .field("maxHumans", &AIContoller::maxHumans)
        .field("currentVehicles", &AIContoller::currentVehicles)
        .field("currentHumans", &AIContoller::currentHumans)
        .field("vehiclesName", &AIContoller::vehiclesName)
        .field("humansName", &AIContoller::humansName)
        .field("player", &AIContoller::player)
        .field("playerCamera", &AIContoller::playerCamera)
        .field("vehicleCamera", &AIContoller::vehicleCamera)
        .field("showStatus", &AIContoller::showStatus)
        .field("frameCount", &AIContoller::frameCount)
        .field("dt", &AIContoller::dt)
        .field("fps", &AIContoller::fps)
        .field("updateRate", &AIContoller::updateRate);
    b.staticField("manager", &manager);
}

}  // namespace game
