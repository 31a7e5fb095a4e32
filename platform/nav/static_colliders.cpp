// The walkable geometry of a scene: its static colliders, those with no Rigidbody on their object or above
// and on no ignored layer.
#include "platform/core/engine.h"
#include "platform/nav/nav_geometry.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

namespace platform {

void staticColliderGeometry(Engine&, const NavBuildSettings& settings, NavGeometry& out) {
    PhysicsWorld* world = PhysicsWorld::get();
    if (!world) return;  // no collider ever woke up
    world->syncNow();    // colliders of a scene loaded this frame join the world here
    for (Collider* c : world->staticColliders()) {
        if (!c->isActiveAndEnabled() || c->isTrigger || dynamic_cast<WheelCollider*>(c)) continue;
        if (c->attachedRigidbody() || c->getComponentInParent<Rigidbody>()) continue;
        if (settings.ignoredLayers.contains(c->object().layer())) continue;
        auto kind = settings.obstacleLayers.contains(c->object().layer()) ? NavGeometry::Kind::Obstacle
                                                                          : NavGeometry::Kind::Walkable;
        // Boxes go whole, so the build can cut out their insides (closed shapes are not filled).
        if (auto* box = dynamic_cast<BoxCollider*>(c)) {
            out.addBox(c->transform().localToWorld(), box->center, box->size, kind);
            continue;
        }
        NavGeometry::Mesh mesh;
        c->appendWorldTriangles(mesh.vertices, mesh.triangles);
        if (mesh.triangles.empty()) continue;
        if (kind == NavGeometry::Kind::Obstacle) {
            // An obstacle's box around it, cut out top and all.
            Vec3 lo{INFINITY}, hi{-INFINITY};
            for (auto& v : mesh.vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
            out.addBox(Mat4{1}, (lo + hi) * 0.5f, hi - lo, kind);
        }
        out.meshes.push_back(std::move(mesh));
    }
}

}  // namespace platform
