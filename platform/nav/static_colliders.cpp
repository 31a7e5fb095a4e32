// The walkable geometry of a scene: its static colliders, read through the registry by the field names every
// collider registers, so navigation needs no link to the physics layer.
#include "platform/core/engine.h"
#include "platform/nav/nav_geometry.h"

namespace platform {

namespace {

Vec3 vecField(const Component& c, const FieldInfo* f, Vec3 fallback) {
    if (!f) return fallback;
    Json j = f->access.save(&c);
    if (!j.is_array() || j.size() != 3) return fallback;
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

float floatField(const Component& c, const FieldInfo* f, float fallback) {
    if (!f) return fallback;
    Json j = f->access.save(&c);
    return j.is_number() ? j.get<float>() : fallback;
}

bool boolField(const Component& c, const FieldInfo* f) {
    if (!f) return false;
    Json j = f->access.save(&c);
    return j.is_boolean() && j.get<bool>();
}

}  // namespace

void staticColliderGeometry(Engine& engine, const NavBuildSettings& settings, NavGeometry& out) {
    const Registry& reg = Registry::instance();
    const TypeInfo* box = reg.find("BoxCollider");
    const TypeInfo* sphere = reg.find("SphereCollider");
    const TypeInfo* capsule = reg.find("CapsuleCollider");
    const TypeInfo* body = reg.find("Rigidbody");
    if (!box && !sphere && !capsule) return;
    auto moving = [&](const SceneObject& o) {
        if (!body) return false;
        for (const SceneObject* p = &o; p; p = p->parentObject())
            for (auto& c : p->components())
                if (c->type() && c->type()->isA(body)) return true;
        return false;
    };
    for (Component* c : engine.components()) {
        if (!c || !c->type() || !c->isActiveAndEnabled()) continue;
        const TypeInfo* t = c->type();
        bool isBox = box && t->isA(box), isSphere = sphere && t->isA(sphere),
             isCapsule = capsule && t->isA(capsule);
        if (!isBox && !isSphere && !isCapsule) continue;
        if (boolField(*c, t->field("isTrigger")) || moving(c->object())) continue;
        Vec3 center = vecField(*c, t->field("center"), Vec3{0});
        Vec3 size{1};
        if (isBox) {
            size = vecField(*c, t->field("size"), Vec3{1});
        } else {
            float r = floatField(*c, t->field("radius"), 0.5f);
            size = Vec3{2 * r};
            if (isCapsule) {
                // Upright, sideways or lengthways by the collider's direction (0 x, 1 y, 2 z).
                float h = std::max(2 * r, floatField(*c, t->field("height"), 2));
                Json d = t->field("direction") ? t->field("direction")->access.save(c) : Json(1);
                int axis = d.is_number_integer() ? d.get<int>() : d == "X" ? 0 : d == "Z" ? 2 : 1;
                size[std::clamp(axis, 0, 2)] = h;
            }
        }
        auto kind = settings.obstacleLayers.contains(c->object().layer()) ? NavGeometry::Kind::Obstacle
                                                                          : NavGeometry::Kind::Walkable;
        out.addBox(c->object().transform().localToWorld(), center, size, kind);
    }
}

}  // namespace platform
