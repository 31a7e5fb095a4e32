// The walkable geometry of a scene: its static colliders, those with no Rigidbody on their object or above,
// in the areas their objects' NavArea and the scene's NavAreaVolumes name.
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_geometry.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

namespace platform {

namespace {

int areaOf(const NavBuildSettings& settings, const std::string& name, const SceneObject& where) {
    int area = settings.areaIndex(name);
    if (area >= 0) return area;
    logWarning("navigation: {} names the area \"{}\", which the navigation settings do not list",
               where.path(), name);
    return 0;
}

}  // namespace

void staticColliderGeometry(Engine& engine, const NavBuildSettings& settings, NavGeometry& out) {
    for (NavAreaVolume* v : engine.findObjectsOfType<NavAreaVolume>())
        if (v->enabled())
            out.areaVolumes.push_back(
                {v->transform().localToWorld(), v->center, v->size, areaOf(settings, v->area, v->object())});
    PhysicsWorld* world = PhysicsWorld::get();
    if (!world) return;  // no collider ever woke up
    world->syncNow();    // colliders of a scene loaded this frame join the world here
    for (Collider* c : world->staticColliders()) {
        if (!c->isActiveAndEnabled() || c->isTrigger || dynamic_cast<WheelCollider*>(c)) continue;
        if (c->attachedRigidbody() || c->getComponentInParent<Rigidbody>()) continue;
        auto kind = settings.obstacleLayers.contains(c->object().layer()) ? NavGeometry::Kind::Obstacle
                                                                          : NavGeometry::Kind::Walkable;
        const NavArea* named = c->object().getComponent<NavArea>();
        const int area = named && named->enabled() ? areaOf(settings, named->area, c->object()) : 0;
        // Boxes go whole, so the build can cut out their insides (closed shapes are not filled).
        if (auto* box = dynamic_cast<BoxCollider*>(c)) {
            out.addBox(c->transform().localToWorld(), box->center, box->size, kind, area);
            continue;
        }
        NavGeometry::Mesh mesh;
        c->appendWorldTriangles(mesh.vertices, mesh.triangles);
        if (mesh.triangles.empty()) continue;
        mesh.area = area;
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
