// Small builders and a recording component for the physics tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/physics/physics_world.h"
#include "platform/physics/register_physics.h"
#include "tests/support/engine_fixture.h"

namespace physics_test {

using namespace platform;

// Records every contact and trigger callback its object gets, by kind and other object's name.
struct Recorder : Component {
    std::vector<std::string> log;
    std::vector<Collision> enters;
    void onCollisionEnter(const Collision& c) override {
        log.push_back("collision enter " + c.collider->object().name);
        enters.push_back(c);
    }
    void onCollisionStay(const Collision& c) override {
        log.push_back("collision stay " + c.collider->object().name);
    }
    void onCollisionExit(const Collision& c) override {
        log.push_back("collision exit " + c.collider->object().name);
    }
    void onTriggerEnter(Collider& c) override { log.push_back("trigger enter " + c.object().name); }
    void onTriggerStay(Collider& c) override { log.push_back("trigger stay " + c.object().name); }
    void onTriggerExit(Collider& c) override { log.push_back("trigger exit " + c.object().name); }
    int count(const std::string& what) const {
        int n = 0;
        for (auto& l : log)
            if (l.rfind(what, 0) == 0) ++n;
        return n;
    }
};

// Moves its object by a fixed velocity every physics step (a kinematic mover, a door, a lift).
struct Mover : Component {
    Vec3 velocity{0};
    void fixedUpdate() override {
        transform().setPosition(transform().position() + velocity * time().deltaTime);
    }
};

class PhysicsTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        registerPhysicsTypes();
    }
    PhysicsWorld& world() { return PhysicsWorld::require(); }

    SceneObject& object(const std::string& name, Vec3 pos, Transform* parent = nullptr) {
        SceneObject& o = engine().createObject(name, parent);
        o.transform().setPosition(pos);
        return o;
    }
    BoxCollider& box(SceneObject& o, Vec3 size, bool trigger = false) {
        auto& b = o.addComponent<BoxCollider>();
        b.size = size;
        b.isTrigger = trigger;
        // Fields set after the collider woke are picked up by the next step; tests want them now.
        world().syncNow();
        return b;
    }
    SceneObject& ground(float top = 0, int layer = 0) {
        SceneObject& g = object("Ground", {0, top - 0.5f, 0});
        g.setLayer(layer);
        box(g, {400, 1, 400});
        return g;
    }
    Rigidbody& body(SceneObject& o, float mass = 1, bool kinematic = false) {
        auto& rb = o.addComponent<Rigidbody>();
        rb.mass = mass;
        rb.isKinematic = kinematic;
        return rb;
    }
    SceneObject& ball(const std::string& name, Vec3 pos, float radius = 0.5f, int layer = 0) {
        SceneObject& o = object(name, pos);
        o.setLayer(layer);
        body(o);
        auto& s = o.addComponent<SphereCollider>();
        s.radius = radius;
        world().syncNow();
        return o;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine().runFrame(0.02f);
    }
};

}  // namespace physics_test
