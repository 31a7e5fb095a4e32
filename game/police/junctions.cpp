/*
 * Runs a junction's lights and shows their state on lamps. WaysControl marks the Nodes of its ways
 * as one-way or two-way in awake, looks them up in start, then counts down a green and an amber
 * phase and writes the resulting colours into them. TrafficLight reads its colour back from one
 * Node, so the Node is all that links the two. Both updates depend on the distance to the camera
 * from trafficFocus.
 */
#include "game/police/junctions.h"

#include "game/police/ai_vehicle.h"

#include "platform/core/time.h"
#include "platform/render/render_components.h"

namespace game {

namespace {

// Without a camera nothing is in range, so light cycles pause and lamps go dark.
bool withinRangeOfFocus(const platform::Transform& t, float range) {
    const platform::Transform* focus = trafficFocus();
    return focus && glm::length(focus->position() - t.position()) <= range;
}

void show(const platform::Ref<platform::SceneObject>& lamp, bool on) {
    if (lamp && lamp->activeSelf() != on) lamp->setActive(on);
}

}  // namespace

const platform::Transform* trafficFocus() {
    platform::Camera* cam = AIContoller::playerView();
    return cam ? &cam->transform() : nullptr;
}

void WaysControl::describe(platform::TypeBuilder<WaysControl>& b) {
    b.field("ways", &WaysControl::ways);
    b.field("way1", &WaysControl::way1);
    b.field("way2", &WaysControl::way2);
    b.field("way3", &WaysControl::way3);
    b.field("way4", &WaysControl::way4);
    b.field("way1Mode", &WaysControl::way1Mode);
    b.field("way2Mode", &WaysControl::way2Mode);
    b.field("way3Mode", &WaysControl::way3Mode);
    b.field("way4Mode", &WaysControl::way4Mode);
    b.field("TCActive", &WaysControl::TCActive);
    b.field("TrafficNumber", &WaysControl::TrafficNumber);
    b.field("trafficNumbers", &WaysControl::trafficNumbers);
    b.field("TrafficTime", &WaysControl::TrafficTime);
    b.field("TrafficWays", &WaysControl::TrafficWays);
    b.field("trafficMode", &WaysControl::trafficMode);
    b.field("TrafficTimer", &WaysControl::TrafficTimer);
    b.field("TrafficWaitTimer", &WaysControl::TrafficWaitTimer);
    b.field("stopDistance", &WaysControl::stopDistance);
    b.field("waysConnected", &WaysControl::waysConnected);
    b.action("TrafficController", &WaysControl::TrafficController);
}

// Returns a pointer to the member itself. The index is not checked, so k must be 1 to 4.
platform::Ref<platform::Transform>* WaysControl::way(int k) {
    platform::Ref<platform::Transform>* all[] = {&way1, &way2, &way3, &way4};
    return all[k - 1];
}

int WaysControl::wayMode(int k) const {
    const int all[] = {way1Mode, way2Mode, way3Mode, way4Mode};
    return all[k - 1];
}

void WaysControl::awake() {
    // The junction says which of its path ends are one-way and which two-way.
    for (int k = 1; k <= 4 && k <= ways; ++k) {
        auto& w = *way(k);
        if (!w) continue;
        if (Node* n = w->object().getComponent<Node>()) n->mode = wayMode(k) == 1 ? "TwoWay" : "OnWay";
    }
}

void WaysControl::start() {
    for (int k = 1; k <= 4; ++k) {
        auto& w = *way(k);
        // An unset way leaves null in its slot, so slot w still matches bit w of trafficNumbers.
        waysConnected[static_cast<size_t>(k - 1)] = w ? w->object().getComponent<Node>() : nullptr;
    }
    TrafficWaitTimer = kAmber;
    if (TCActive) {
        TrafficTimer = TrafficTime;
        TrafficController();
    }
}

void WaysControl::update() {
    // Out of range both timers stand still and the nodes keep their last colour; the cycle resumes
    // from there.
    if (!TCActive || !withinRangeOfFocus(transform(), kLightRange)) return;
    const float dt = platform::time().deltaTime;
    // One timer runs at a time: with a TrafficTime of 10, a group gets 10 seconds of green, then 3
    // of amber.
    if (TrafficTimer > 0) {
        TrafficTimer = std::max(0.0f, TrafficTimer - dt);
    } else if (TrafficWaitTimer > 0) {
        TrafficWaitTimer = std::max(0.0f, TrafficWaitTimer - dt);
    } else {
        // With two groups, 1 % 2 + 1 gives 2 and 2 % 2 + 1 gives 1. Zero groups must bypass the
        // modulo, which would divide by zero.
        TrafficNumber = TrafficWays > 0 ? TrafficNumber % TrafficWays + 1 : 1;
        TrafficTimer = TrafficTime;
        TrafficWaitTimer = kAmber;
    }
    TrafficController();
}

void WaysControl::TrafficController() {
    // Only the length of trafficMode matters here; its strings are not read.
    const size_t reach = std::min(trafficMode.size(), waysConnected.size());
    for (size_t g = 0; g < trafficNumbers.size(); ++g) {
        const bool current = static_cast<int>(g) == TrafficNumber - 1;
        // The group on turn shows green, then amber while the wait runs down; the others stay red.
        const TrafficMode colour = !current                     ? TrafficMode::Stop
                                   : TrafficWaitTimer >= kAmber ? TrafficMode::Go
                                                                : TrafficMode::Wait;
        for (size_t w = 0; w < reach; ++w) {
            // A group value of 5 is binary 101 and drives slots 0 and 2. A way listed in two
            // groups ends with the later group's colour.
            if (!(trafficNumbers[g] >> w & 1) || !waysConnected[w]) continue;
            waysConnected[w]->trafficMode = colour;
            waysConnected[w]->trafficNode = true;
        }
    }
}

void TrafficLight::describe(platform::TypeBuilder<TrafficLight>& b) {
    b.field("currentNode", &TrafficLight::currentNode);
    b.field("redLight", &TrafficLight::redLight);
    b.field("yellowLight", &TrafficLight::yellowLight);
    b.field("greenLight", &TrafficLight::greenLight);
    b.field("nodeComponent", &TrafficLight::nodeComponent);
}

void TrafficLight::start() {
    nodeComponent = currentNode ? currentNode->object().getComponent<Node>() : nullptr;
}

void TrafficLight::update() {
    // near also guards against a null node. The Go used when it is false lights nothing, since
    // each lamp needs near as well.
    const bool near = nodeComponent && withinRangeOfFocus(transform(), kShowRange);
    const TrafficMode m = near ? nodeComponent->trafficMode : TrafficMode::Go;
    show(redLight, near && m == TrafficMode::Stop);
    show(yellowLight, near && m == TrafficMode::Wait);
    show(greenLight, near && m == TrafficMode::Go);
}

}  // namespace game
