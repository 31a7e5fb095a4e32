/*
 * Keeps cars and pedestrians coming around each CreateAI and clears them away when the player has
 * left them behind. CreateAI::update runs a timer for each kind, picks a name or a road node and
 * hands it to the matching create method, which makes the object, gives it a TrafficDespawner and
 * raises the count in AIContoller. The despawner later destroys its root, and its onDestroy lowers
 * the same count through release. The limits hold only while each raised count goes with a set
 * counted flag.
 */
#include "game/police/traffic_spawner.h"

#include "game/police/ai_vehicle.h"
#include "game/police/junctions.h"
#include "game/police/road_graph.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/project.h"
#include "platform/core/random.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_components.h"
#include "platform/scene/scene_manager.h"

namespace game {

namespace {

bool seenByAnyCamera(platform::SceneObject& body) {
    for (auto* r : body.getComponentsInChildren<platform::MeshRenderer>())
        if (r->isVisible()) return true;
    return false;
}

// Compares the tag of the object that holds the collider, not of its rigidbody, and looks at
// triggers too.
bool taggedWithin(const platform::Vec3& at, float radius, std::initializer_list<const char*> tags) {
    for (platform::Collider* c :
         platform::overlapSphere(at, radius, platform::LayerMask{}, platform::QueryTriggers::Collide)) {
        const std::string& tag = c->object().tag;
        for (const char* t : tags)
            if (tag == t) return true;
    }
    return false;
}

// Leaves out the layers of other things, so the ground ray passes through whatever is not on these
// two.
platform::LayerMask groundMask() {
    auto& p = platform::ProjectSettings::instance();
    platform::LayerMask m;
    m.value = 0;
    for (const char* name : {"Default", "Ground"})
        if (int l = p.layer(name); l >= 0) m.value |= 1u << l;
    return m;
}

}  // namespace

// ---------------------------------------------------------------- despawner

void TrafficDespawner::update() {
    AIContoller* m = AIContoller::manager.get();
    if (!m || !m->player || !myRoot) return;
    // At exactly clearDistance the object still stays.
    if (glm::length(m->player->position() - myRoot->transform().position()) <= clearDistance) return;
    // Without a myBody, distance alone decides.
    if (myBody && seenByAnyCamera(*myBody)) return;
    object().engine().destroy(*myRoot);
}

// Clearing counted first makes a second call do nothing, and an object that no spawner counted
// never lowers the count.
void TrafficDespawner::release() {
    if (!counted) return;
    counted = false;
    AIContoller* m = AIContoller::manager.get();
    if (!m) return;
    if (vehicle) m->currentVehicles = std::max(0, m->currentVehicles - 1);
    if (human) m->currentHumans = std::max(0, m->currentHumans - 1);
}

void TrafficDespawner::describe(platform::TypeBuilder<TrafficDespawner>& b) {
    b.field("clearDistance", &TrafficDespawner::clearDistance)
        .field("myRoot", &TrafficDespawner::myRoot)
        .field("myBody", &TrafficDespawner::myBody)
        .field("human", &TrafficDespawner::human)
        .field("vehicle", &TrafficDespawner::vehicle)
        .field("counted", &TrafficDespawner::counted);
}

// ---------------------------------------------------------------- spawner

void CreateAI::start() {
    // A manager assigned beforehand is kept; the shared one only fills a gap.
    if (!AICScript) AICScript = AIContoller::manager;
}

void CreateAI::update() {
    AIContoller* m = AICScript.get();
    if (!m) return;
    const float dt = object().engine().time().deltaTime;
    if (createHumans && !m->humansName.empty()) {
        // Comparing with exactly 0 works because moveTowards stops on its target instead of
        // passing it.
        if (humanTimer == 0) {
            CeateAIHuman(m->humansName[static_cast<size_t>(
                platform::random().range(0, static_cast<int>(m->humansName.size())))]);
            // The timer restarts even when no pedestrian could be placed, so a failed attempt also
            // waits InstantiateTime.
            humanTimer = InstantiateTime;
        } else {
            humanTimer = platform::moveTowards(humanTimer, 0, dt);
        }
    }
    if (!createVehicles) return;
    if (vehicleTimer != 0) {
        vehicleTimer = platform::moveTowards(vehicleTimer, 0, dt);
        return;
    }
    // Full streets ask the world nothing: the search below is the spawner's dearest query.
    if (m->vehiclesName.empty() || m->currentVehicles >= m->maxVehicles) return;
    platform::Camera* cam = AIContoller::playerView();
    const platform::Vec3 here = transform().position();
    // The loop goes on after a car is placed, so one pass can fill several nodes until the limit
    // is reached. If no node qualifies, the timer stays at 0 and the search runs again next frame.
    for (platform::Collider* c :
         platform::overlapSphere(here, kSearchRadius, nodeMask, platform::QueryTriggers::Collide)) {
        if (m->vehiclesName.empty() || m->currentVehicles >= m->maxVehicles) break;
        const float d = glm::length(c->transform().position() - here);
        // Both ends are excluded: with min 50 and max 150, a node at 50 is skipped and one at 51
        // is used. With both left at 0 no node passes.
        if (d <= static_cast<float>(min) || d >= static_cast<float>(max)) continue;
        Node* node = c->object().getComponent<Node>();
        // A junction's own node has no lane to start on.
        if (!node || c->object().getComponent<WaysControl>()) continue;
        // A node in the player's view is passed over, so that a car does not appear before the
        // player's eyes.
        if (cam && cam->canSee(c->bounds())) continue;
        InstantiateVehicle(node);
        vehicleTimer = InstantiateTime;
    }
}

// All checks that can refuse come before the car is made, so an early return leaves nothing to
// undo. The limit is tested again for callers other than update.
void CreateAI::InstantiateVehicle(Node* CurrentNode) {
    AIContoller* m = AICScript.get();
    if (!m || !CurrentNode || m->vehiclesName.empty() || m->currentVehicles >= m->maxVehicles) return;
    const platform::Vec3 at = CurrentNode->transform().position();
    if (taggedWithin(at, offsetDistance, {"Vehicle"})) return;
    // Starting 2 above the node lets the ray find ground that lies slightly over it; the length of
    // 50 then reaches 48 below it.
    auto ground = platform::raycast(at + platform::Vec3(0, 2, 0), {0, -1, 0}, 50, groundMask(),
                                    platform::QueryTriggers::Ignore);
    if (!ground) return;

    // Only a two-way road can send a car back toward previousNode; any other mode drives toward
    // nextNode.
    const bool twoWay = CurrentNode->mode == "TwoWay";
    const bool left = twoWay && platform::random().range(1, 3) == 1;
    const platform::Ref<platform::Transform>& toward =
        left ? CurrentNode->previousNode : CurrentNode->nextNode;
    if (!toward) return;
    platform::Vec3 heading = toward->position() - at;
    // Height is dropped so the car starts level on a slope. Nodes straight above each other leave
    // no direction, and normalizing a zero vector would give no usable rotation.
    heading.y = 0;
    if (glm::length(heading) < 1e-3f) return;
    const platform::Quat facing = platform::lookRotation(glm::normalize(heading));

    const std::string& name = m->vehiclesName[static_cast<size_t>(
        platform::random().range(0, static_cast<int>(m->vehiclesName.size())))];
    platform::SceneObject* car = nullptr;
    try {
        car = &platform::instantiate("CarsAI/" + name, ground->point + platform::Vec3(0, 0.5f, 0), facing);
    } catch (const std::exception& e) {
        platform::log("traffic: no car from CarsAI/{}: {}", name, e.what());
        return;  // nothing made, nothing counted
    }
    car->name = "AIVehicle";
    const float width = CurrentNode->widthDistance;
    // The offset is along the car's own right, so on a two-way road opposite directions land on
    // opposite sides. With a width of 4, a two-way car sits 4 to its right, and a one-way car
    // anywhere from -2 to 2.
    const float offset = twoWay ? width : platform::random().range(-width, width) * 0.5f;
    car->transform().setPosition(car->transform().position() + facing * platform::Vec3(offset, 0, 0));

    if (AIVehicle* ai = car->getComponent<AIVehicle>()) {
        // These must agree with the heading chosen above, or the car would start facing away from
        // the node it drives to.
        ai->wayMove = left ? WayMove::Left : WayMove::Right;
        ai->myStatue = left ? "NextPoint" : "PreviousPoint";
        ai->currentNode = &CurrentNode->transform();
        ai->nextNode = toward;
    }
    // A car that brings its own despawner keeps it, along with any root already set there.
    TrafficDespawner* d = car->getComponent<TrafficDespawner>();
    if (!d) d = &car->addComponent<TrafficDespawner>();
    if (!d->myRoot) d->myRoot = car;
    d->vehicle = true;
    // Set together with the increment below, since release gives back only what this flag says was
    // counted.
    d->counted = true;
    ++m->currentVehicles;
    AiVehicleCreated = car;
}

void CreateAI::CeateAIHuman(const std::string& AIHuman) {
    AIContoller* m = AICScript.get();
    auto* nav = object().engine().system<platform::NavSystem>();
    if (!m || !nav || m->currentHumans >= m->maxHumans) return;
    const platform::Vec3 here = transform().position();
    auto& rnd = platform::random();
    const float angle = rnd.range(0.0f, 2 * glm::pi<float>());
    // The square root spreads pedestrians evenly over the disc instead of crowding the centre: a
    // value of 0.25 gives 140 * 0.5 = 70, and a quarter of the area lies within 70.
    const float reach = kHumanPlaceRadius * std::sqrt(rnd.value());
    const platform::Vec3 guess = here + reach * platform::Vec3(std::cos(angle), 0, std::sin(angle));
    const platform::NavHit hit = nav->nearestPoint(guess, kHumanRadius);
    if (!hit.found) return;
    // Tested at the walkable point found, which may lie well away from the guess.
    if (taggedWithin(hit.point, offsetDistance, {"Human", "Vehicle"})) return;
    platform::SceneObject* human = nullptr;
    try {
        human = &platform::instantiate("Humans/" + AIHuman, hit.point);
    } catch (const std::exception& e) {
        platform::log("traffic: no pedestrian from Humans/{}: {}", AIHuman, e.what());
        return;
    }
    TrafficDespawner* d = human->getComponent<TrafficDespawner>();
    if (!d) d = &human->addComponent<TrafficDespawner>();
    if (!d->myRoot) d->myRoot = human;
    d->human = true;
    d->counted = true;
    ++m->currentHumans;
}

void CreateAI::describe(platform::TypeBuilder<CreateAI>& b) {
    b.field("nodeMask", &CreateAI::nodeMask)
        .field("InstantiateTime", &CreateAI::InstantiateTime)
        .field("vehicleTimer", &CreateAI::vehicleTimer)
        .field("humanTimer", &CreateAI::humanTimer)
        .field("createVehicles", &CreateAI::createVehicles)
        .field("createHumans", &CreateAI::createHumans)
        .field("AICScript", &CreateAI::AICScript)
        .field("AiVehicleCreated", &CreateAI::AiVehicleCreated)
        .field("offsetDistance", &CreateAI::offsetDistance)
        .field("randomWay", &CreateAI::randomWay)
        .field("min", &CreateAI::min)
        .field("max", &CreateAI::max);
}

}  // namespace game
