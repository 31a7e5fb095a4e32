// The headless city simulation frame (physics, traffic AI, pedestrians' crowd, game logic; no drawing) with
// the largest traffic a device gets (10 cars, 9 pedestrians) and ten times that, in milliseconds per frame.
// Beside it, the same city's work done with the raw libraries: a Bullet world of the same static colliders
// and car bodies stepped at the same rate, each car's wheel rays and look-ahead rays, and a Detour crowd of
// as many pedestrians on the same walkable surface.
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "bench/bench_support.h"
#include "bench/raw_bullet.h"
#include "game/police/ai_vehicle.h"
#include "game/police/traffic_spawner.h"
#include "platform/core/random.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_system.h"

namespace {

using namespace platform;

// Times frames of a city crowded with traffic, first through the engine and then through Bullet
// and Detour alone. FilledCity loads the city and runs frames until the traffic limits are reached
// or a cap is hit; the engine benchmarks then time further frames of it. For the raw runs, RawCity
// copies colliders, bodies, wheels, rays and walkers out of such a filled city in its constructor,
// after which frame() works on the copies alone. The fill must therefore be finished before
// RawCity is built. Setup stays outside the timed loops throughout.
constexpr float kFrame = 1.0f / 60;

// The city loaded and its traffic filled to `scale` times the largest limits.
struct FilledCity {
    bench_support::City city;
    // Null when the city could not be filled; benchmarks check this before they time anything.
    game::AIContoller* traffic = nullptr;

    explicit FilledCity(int scale, int screenWidth = 0, int screenHeight = 0)
        : city(screenWidth, screenHeight) {
        Engine& engine = city.engine;
        engine.device().setMemoryMB(4000);
        // One frame runs before the lookups and before the limits are written, so start-up work
        // done in that frame cannot replace the limits.
        engine.runFrame(kFrame);
        traffic = game::AIContoller::manager.get();
        SceneObject* player = engine.findWithTag("Player");
        auto* spawner = player ? player->getComponent<game::CreateAI>() : nullptr;
        if (!traffic || !spawner) {
            // Clearing traffic also when only the spawner is missing leaves callers a single
            // condition to test.
            traffic = nullptr;
            return;
        }
        // Scale 10 asks for 100 cars and 90 pedestrians.
        traffic->maxVehicles = 10 * scale;
        traffic->maxHumans = 9 * scale;
        // Fill the streets fast and wide; the despawner keeps what stays within its reach.
        spawner->InstantiateTime = 0;
        spawner->offsetDistance = 12;
        spawner->max = 145;
        spawner->min = 0;
        // Stops when both limits are met, or after 3600 frames, one simulated minute. The city may
        // then be short of its limits, which is why the benchmarks report the real counts.
        for (int i = 0; i < 60 * 60 && (traffic->currentVehicles < traffic->maxVehicles ||
                                        traffic->currentHumans < traffic->maxHumans);
             ++i)
            engine.runFrame(kFrame);
    }
};

void CityFrame(benchmark::State& state, int scale) {
    FilledCity filled(scale);
    if (!filled.traffic) {
        state.SkipWithError("the city has no traffic");
        return;
    }
    for (auto _ : state) filled.city.engine.runFrame(kFrame);
    // Read after the loop, so these are the numbers at the end of the run; traffic may come and go
    // while it is timed.
    state.counters["cars"] = filled.traffic->currentVehicles;
    state.counters["pedestrians"] = filled.traffic->currentHumans;
}
BENCHMARK_CAPTURE(CityFrame, 1x, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CityFrame, 10x, 10)->Unit(benchmark::kMillisecond);

// The same city drawn at 1280 x 720 from the player's camera on the offscreen software renderer (run with
// LP_NUM_THREADS=2 for the target machine): a whole frame, simulation and drawing, per iteration.
void CityFrameDrawn(benchmark::State& state, int scale) {
    FilledCity filled(scale, 1280, 720);
    auto& rs = filled.city.engine.requireSystem<RenderSystem>();
    // The draw is tried only when there is traffic. It also takes the first draw's cost out of the
    // timed loop.
    if (!filled.traffic || !rs.drawNow()) {
        state.SkipWithError(filled.traffic ? "no offscreen GLES context" : "the city has no traffic");
        return;
    }
    // Wall-clock frames per second: the renderer's threads do much of the work.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        filled.city.engine.runFrame(kFrame);
        rs.drawNow();  // ends with glFinish
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    // Worked out by hand because the library's own rate counters use CPU time unless told
    // otherwise.
    state.counters["fps"] = static_cast<double>(state.iterations()) / wall.count();
    state.counters["draw_calls"] = rs.stats().drawCalls;
    state.counters["triangles"] = rs.stats().triangles;
    state.counters["cars"] = filled.traffic->currentVehicles;
    state.counters["pedestrians"] = filled.traffic->currentHumans;
}
BENCHMARK_CAPTURE(CityFrameDrawn, 10x, 10)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the raw libraries

btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }
// Bullet's constructor takes w last.
btQuaternion bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
// A btTransform carries no scale, so the scale is applied to the offset here and to the dimensions
// in shapeOf(). An offset of (0, 1, 0) under scale 2 ends up 2 m along the object's own up axis.
btTransform bt(const Transform& t, const Vec3& offset) {
    const Quat r = t.rotation();
    return btTransform(bt(r), bt(t.position() + r * (offset * glm::abs(t.lossyScale()))));
}

// A collider's shape as its world scale makes it: boxes and spheres as such, anything else as its bounds.
btCollisionShape* shapeOf(const Collider& c) {
    // Absolute values, so a mirrored object with negative scale still gets positive dimensions.
    // The shape returned is new and belongs to the caller.
    const Vec3 s = glm::abs(c.transform().lossyScale());
    if (auto* box = dynamic_cast<const BoxCollider*>(&c))
        return new btBoxShape(bt(glm::abs(box->size * s) * 0.5f));
    // A sphere cannot be stretched, so the largest axis decides its radius.
    if (auto* ball = dynamic_cast<const SphereCollider*>(&c))
        return new btSphereShape(ball->radius * std::max({s.x, s.y, s.z}));
    // The minimum of 0.05 gives a flat collider some thickness.
    return new btBoxShape(bt(glm::max(c.bounds().extents, Vec3(0.05f))));
}

// One wheel reduced to a ray: length is suspension travel plus radius, measured down from the
// mount.
struct RawWheel {
    btVector3 mount;  // in the body's frame
    float length, spring, damper;
};

// Filled by addCar(). The body is deleted by RawCity's destructor, not by this struct, so copies
// share it.
struct RawCar {
    btRigidBody* body;
    std::vector<RawWheel> wheels;
    std::vector<game::TrafficRay> rays;
    btVector3 eye;  // look-ahead origin in the body's frame
};

// The walkable surface's triangles as Detour polygons, with no Recast pass between.
dtNavMesh* navMeshFrom(const NavTriangulation& tri, const Vec3& around, float reach, float radius,
                       float height) {
    // Detour takes vertices as unsigned 16-bit grid steps; these are the step sizes across (cs)
    // and up (ch).
    constexpr float cs = 0.3f, ch = 0.2f;
    std::vector<int> keep;
    Vec3 lo(INFINITY), hi(-INFINITY);
    for (size_t t = 0; t + 2 < tri.indices.size(); t += 3) {
        const Vec3& a = tri.vertices[static_cast<size_t>(tri.indices[t])];
        // Only the first corner is tested, so a triangle on the border is kept or dropped whole.
        // The area is a square: a reach of 200 gives 400 x 400 m.
        if (std::abs(a.x - around.x) > reach || std::abs(a.z - around.z) > reach) continue;
        for (int k = 0; k < 3; ++k) {
            const Vec3& v = tri.vertices[static_cast<size_t>(tri.indices[t + static_cast<size_t>(k)])];
            // The bounds cover whole kept triangles, so no grid coordinate below can be negative.
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
            keep.push_back(tri.indices[t + static_cast<size_t>(k)]);
        }
    }
    if (keep.empty()) return nullptr;
    // Maps a grid position to its vertex number. Corners that round to the same position become
    // one vertex, without which neighbouring triangles would share no edge.
    std::map<std::tuple<int, int, int>, unsigned short> index;
    std::vector<unsigned short> verts, polys;
    std::map<std::pair<unsigned short, unsigned short>, std::pair<int, int>> edges;  // poly, side
    for (size_t t = 0; t < keep.size(); t += 3) {
        unsigned short corner[3];
        for (int k = 0; k < 3; ++k) {
            const Vec3& v = tri.vertices[static_cast<size_t>(keep[t + static_cast<size_t>(k)])];
            // Adding 0.5 rounds to the nearest step: 1 m from the edge is 3.33 steps and becomes
            // 3.
            auto q = std::make_tuple(static_cast<int>((v.x - lo.x) / cs + 0.5f),
                                     static_cast<int>((v.y - lo.y) / ch + 0.5f),
                                     static_cast<int>((v.z - lo.z) / cs + 0.5f));
            // The number offered is that of the next vertex; it is used only if the position is
            // new, and the coordinates are then appended to match.
            auto [it, fresh] = index.try_emplace(q, static_cast<unsigned short>(verts.size() / 3));
            if (fresh)
                for (int c : {std::get<0>(q), std::get<1>(q), std::get<2>(q)})
                    verts.push_back(static_cast<unsigned short>(c));
            corner[k] = it->second;
        }
        const int poly = static_cast<int>(polys.size() / 6);
        // Six entries per triangle: three vertices, then the neighbour across each side. 0xffff
        // marks a side without one.
        polys.insert(polys.end(), {corner[0], corner[1], corner[2], 0xffff, 0xffff, 0xffff});
        for (int k = 0; k < 3; ++k) {
            // Sorting the two ends gives an edge the same key from both of its triangles, which
            // run along it in opposite directions.
            auto key = std::minmax(corner[k], corner[(k + 1) % 3]);
            auto [it, fresh] = edges.try_emplace(key, poly, k);
            if (fresh) continue;
            // The first triangle on an edge only records itself; the second links both ways. If
            // triangle 1 meets side 0 of triangle 0 with its own side 2, entry 1 * 6 + 3 + 2
            // becomes 0 and entry 0 * 6 + 3 + 0 becomes 1.
            polys[static_cast<size_t>(poly * 6 + 3 + k)] = static_cast<unsigned short>(it->second.first);
            polys[static_cast<size_t>(it->second.first * 6 + 3 + it->second.second)] =
                static_cast<unsigned short>(poly);
        }
        // Indices are 16 bits wide and 0xffff is reserved. A triangle adds at most three vertices,
        // so stopping here leaves room; the remaining triangles are left out.
        if (verts.size() / 3 > 0xfff0 || polys.size() / 6 > 0xfff0) break;
    }
    const int count = static_cast<int>(polys.size() / 6);
    // The default query filter accepts a polygon only if it has some flag set, so zero would make
    // the whole mesh unwalkable.
    std::vector<unsigned short> flags(static_cast<size_t>(count), 1);
    std::vector<unsigned char> areas(static_cast<size_t>(count), 0);
    // Zeroed, so the optional parts, such as detail meshes and off-mesh links, count as absent.
    dtNavMeshCreateParams p{};
    p.verts = verts.data();
    p.vertCount = static_cast<int>(verts.size() / 3);
    p.polys = polys.data();
    p.polyFlags = flags.data();
    p.polyAreas = areas.data();
    p.polyCount = count;
    p.nvp = 3;
    p.walkableHeight = height;
    p.walkableRadius = radius;
    p.walkableClimb = 0.4f;
    dtVcopy(p.bmin, &lo.x);
    dtVcopy(p.bmax, &hi.x);
    p.cs = cs;
    p.ch = ch;
    // The tree lets box searches such as findNearestPoly() skip most polygons.
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return nullptr;
    dtNavMesh* mesh = dtAllocNavMesh();
    // The flag hands the data to the mesh, which frees it with itself, so the caller has only the
    // mesh to release.
    if (dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFreeNavMesh(mesh);
        return nullptr;
    }
    return mesh;
}

// The filled city's physics and crowd rebuilt from what the engine holds, stepped without it.
struct RawCity : bench_support::RawBulletWorld {
    // The triangle shapes keep only a pointer to their mesh, so the meshes have to stay for as
    // long as the world is stepped.
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
    std::vector<RawCar> cars;
    // Bodies in cars and others are owned here and deleted in the destructor; the base's objects
    // vector holds only colliders without a body.
    std::vector<btRigidBody*> others;
    int triggers = 0;
    // Stays null when there are no walkers or no usable surface; agents is then empty and frame()
    // skips the crowd.
    dtNavMesh* navMesh = nullptr;
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    dtCrowd* crowd = dtAllocCrowd();
    dtQueryFilter filter;
    std::vector<int> agents;
    float accumulated = 0;
    int frames = 0;

    explicit RawCity(FilledCity& filled) {
        Engine& engine = filled.city.engine;
        world.setGravity(btVector3(0, -9.81f, 0));
        // Bullet then refreshes bounds only for awake objects, which works together with the
        // sleeping state set below.
        world.setForceUpdateAllAabbs(false);
        for (Collider* c : PhysicsWorld::require().staticColliders()) {
            btCollisionShape* shape;
            if (dynamic_cast<BoxCollider*>(c)) {
                shape = shapeOf(*c);
            } else {
                std::vector<Vec3> v;
                std::vector<int> idx;
                c->appendWorldTriangles(v, idx);
                // A collider without triangles has nothing to collide with and would give an empty
                // mesh shape.
                if (idx.empty()) continue;
                auto& mesh = meshes.emplace_back(std::make_unique<btTriangleMesh>());
                for (size_t i = 0; i + 2 < idx.size(); i += 3)
                    mesh->addTriangle(bt(v[static_cast<size_t>(idx[i])]),
                                      bt(v[static_cast<size_t>(idx[i + 1])]),
                                      bt(v[static_cast<size_t>(idx[i + 2])]));
                shape = new btBvhTriangleMeshShape(mesh.get(), true);
            }
            shapes.emplace_back(shape);
            auto& o = objects.emplace_back(std::make_unique<btCollisionObject>());
            o->setCollisionShape(shape);
            // Triangles were fetched in world space, so their object stays at the identity; a box
            // still needs its own pose.
            o->setWorldTransform(dynamic_cast<BoxCollider*>(c) ? bt(c->transform(), c->center)
                                                               : btTransform::getIdentity());
            o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
            // Asleep, as the engine keeps its static objects: Bullet then leaves their bounds alone.
            o->setActivationState(ISLAND_SLEEPING);
            world.addCollisionObject(o.get());
        }
        // The city's triggers without a body (pickups, zones, checkpoints), asleep as well: an awake body
        // still meets them.
        for (Collider* c : engine.findObjectsOfType<Collider>())
            if (c->isTrigger && !c->attachedRigidbody() && c->isActiveAndEnabled() &&
                !dynamic_cast<WheelCollider*>(c)) {
                btCollisionShape* shape = shapes.emplace_back(shapeOf(*c)).get();
                auto& o = objects.emplace_back(std::make_unique<btCollisionObject>());
                o->setCollisionShape(shape);
                o->setWorldTransform(bt(c->transform(), c->center));
                // Contacts with a trigger are still found, which costs time as it should, but they
                // push nothing.
                o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT |
                                     btCollisionObject::CF_NO_CONTACT_RESPONSE);
                o->setActivationState(ISLAND_SLEEPING);
                world.addCollisionObject(o.get());
                ++triggers;
            }
        // Remembers the bodies that addCar() has taken, so the loop over the remaining bodies does
        // not add them twice.
        std::vector<const Rigidbody*> carBodies;
        for (game::AIVehicle* ai : engine.findObjectsOfType<game::AIVehicle>())
            if (auto* rb = ai->object().getComponent<Rigidbody>()) {
                addCar(*ai, *rb);
                carBodies.push_back(rb);
            }
        // Every other body (pedestrians, their limbs, props), kinematic ones held where they are.
        for (Rigidbody* rb : engine.findObjectsOfType<Rigidbody>())
            if (std::find(carBodies.begin(), carBodies.end(), rb) == carBodies.end())
                others.push_back(addBody(*rb, nullptr));
        addCrowd(engine);
    }
    // The world keeps plain pointers, so everything is taken out of it before it is deleted. The
    // base's members go after this body has run, objects before world, so the world must no longer
    // list the objects by then.
    ~RawCity() {
        for (RawCar& car : cars) {
            world.removeRigidBody(car.body);
            delete car.body;
        }
        for (btRigidBody* b : others) {
            world.removeRigidBody(b);
            delete b;
        }
        for (auto& o : objects) world.removeCollisionObject(o.get());
        // The crowd and the query refer to the mesh, so they are freed first.
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(navMesh);
    }

    // A body of the body's own solid colliders (the wheels go to `car` when given), added to the world.
    btRigidBody* addBody(const Rigidbody& rb, RawCar* car) {
        // The body's origin is the transform's position; colliders are placed relative to it
        // through toBody.
        const btTransform body = bt(rb.transform(), Vec3(0));
        const btTransform toBody = body.inverse();
        auto* compound = new btCompoundShape;
        shapes.emplace_back(compound);
        for (Collider* c : rb.object().getComponentsInChildren<Collider>()) {
            // A child collider can belong to another body, such as a limb with its own Rigidbody;
            // it is then added with that body instead.
            if (c->isTrigger || c->attachedRigidbody() != &rb) continue;
            // Wheels never become shapes. With no car given they are simply passed over.
            if (auto* w = dynamic_cast<WheelCollider*>(c)) {
                if (car)
                    car->wheels.push_back({toBody * bt(w->transform(), w->center).getOrigin(),
                                           w->suspensionDistance + w->radius, w->spring, w->damper});
                continue;
            }
            btCollisionShape* s = shapeOf(*c);
            shapes.emplace_back(s);
            // The compound does not own its children, which is why each also goes into shapes.
            compound->addChildShape(toBody * bt(c->transform(), c->center), s);
        }
        // Bullet treats mass 0 as a body that forces cannot move, as a kinematic one needs.
        const float mass = rb.isKinematic ? 0 : rb.mass;
        btVector3 inertia(0, 0, 0);
        // An empty compound has no extent to compute inertia from, so it keeps zero.
        if (mass > 0 && compound->getNumChildShapes() > 0) compound->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound, inertia);
        info.m_startWorldTransform = body;
        auto* b = new btRigidBody(info);
        // Lower than Bullet's defaults, so bodies fall asleep later.
        b->setSleepingThresholds(0.15f, 0.15f);
        if (rb.isKinematic) {
            b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            // Nothing in step() moves these bodies, yet they stay awake and keep taking part in
            // collision checks.
            b->setActivationState(DISABLE_DEACTIVATION);
        }
        world.addRigidBody(b);
        return b;
    }

    void addCar(const game::AIVehicle& ai, const Rigidbody& rb) {
        const Transform& t = rb.transform();
        const btTransform toBody = bt(t, Vec3(0)).inverse();
        RawCar car;
        // addBody() fills car.wheels through the pointer and does not keep it, so car can be moved
        // into the vector afterwards.
        car.body = addBody(rb, &car);
        // Without a raycast point the look-ahead starts at the body itself.
        const Transform& eye = ai.raycastPoint ? *ai.raycastPoint : t;
        car.eye = toBody * bt(eye.position());
        for (int slot = 0; slot < 6; ++slot) {
            game::TrafficRay r =
                game::trafficRay(slot, ai.rayCastAngle, ai.rayCastLentgh, ai.rayCastBackLentgh);
            // Slots without length and rays to the back are dropped; frame() casts only what
            // remains.
            if (r.length > 0 && r.side != game::TrafficRay::Back) car.rays.push_back(r);
        }
        cars.push_back(std::move(car));
    }

    void addCrowd(Engine& engine) {
        NavSystem& nav = engine.requireSystem<NavSystem>();
        std::vector<NavAgent*> walkers;
        for (NavAgent* a : engine.findObjectsOfType<NavAgent>())
            if (a->isActiveAndEnabled()) walkers.push_back(a);
        if (walkers.empty()) return;
        const SceneObject* player = engine.findWithTag("Player");
        // The mesh is cut out around the player, or around the first walker if there is no player.
        const Vec3 centre = player ? player->transform().position() : walkers[0]->transform().position();
        // The first walker's radius and height stand for all of them in the mesh; each agent below
        // still gets its own.
        navMesh = navMeshFrom(nav.triangulation(), centre, 200, walkers[0]->radius, walkers[0]->height);
        if (!navMesh) return;
        query->init(navMesh, 2048);
        crowd->init(static_cast<int>(walkers.size()), 1.0f, navMesh);
        for (NavAgent* w : walkers) {
            dtCrowdAgentParams p{};
            p.radius = w->radius;
            p.height = w->height;
            p.maxAcceleration = w->acceleration;
            p.maxSpeed = w->speed;
            // Both ranges grow with the walker: a radius of 0.3 gives 3.6 m for neighbours and 9 m
            // for path shortcuts.
            p.collisionQueryRange = p.radius * 12;
            p.pathOptimizationRange = p.radius * 30;
            p.separationWeight = 2;
            p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                            DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
            const Vec3 at = w->transform().position();
            // Half extents: the search box is 4 x 8 x 4 m around the walker. One with no polygon
            // in it, for instance beyond the mesh, is left out, so agents can be fewer than
            // walkers.
            const float ext[3] = {2, 4, 2};
            dtPolyRef ref = 0;
            float pt[3];
            query->findNearestPoly(&at.x, ext, &filter, &ref, pt);
            if (!ref) continue;
            const int id = crowd->addAgent(pt, &p);
            // addAgent() returns -1 when the crowd has no free slot.
            if (id >= 0) agents.push_back(id);
        }
        for (int id : agents) wander(id);
    }

    // Static, because Detour takes a plain function pointer for its random source.
    static float randomValue() { return platform::random().value(); }
    // Sends an agent to a random point on the mesh. If no point is found, its current target
    // stays.
    void wander(int id) {
        dtPolyRef ref = 0;
        float pt[3];
        if (dtStatusSucceed(query->findRandomPoint(&filter, randomValue, &ref, pt)))
            crowd->requestMoveTarget(id, ref, pt);
    }

    // Adds the forces for one fixed step to each car and then advances the whole world once;
    // forces last for that step only.
    void step(float dt) {
        for (RawCar& car : cars) {
            btRigidBody& b = *car.body;
            const btTransform& t = b.getWorldTransform();
            const btVector3 up = t.getBasis().getColumn(1);
            const btVector3 fwd = t.getBasis().getColumn(2);
            int grounded = 0;
            for (const RawWheel& w : car.wheels) {
                const btVector3 from = t * w.mount, to = from - up * w.length;
                btCollisionWorld::ClosestRayResultCallback ray(from, to);
                world.rayTest(from, to, ray);
                // The ray has no filter, so a hit on the car's own body has to be discarded; such
                // a wheel counts as off the ground.
                if (!ray.hasHit() || ray.m_collisionObject == &b) continue;
                ++grounded;
                const btVector3 rel = ray.m_hitPointWorld - b.getCenterOfMassPosition();
                const btVector3 v = b.getVelocityInLocalPoint(rel);
                // A ray of 0.6 m that hits at fraction 0.75 means 0.15 m of compression. Rising
                // reduces the load, and it never goes below zero.
                const float load = std::max(
                    0.0f, w.spring * (1 - ray.m_closestHitFraction) * w.length - w.damper * v.dot(up));
                const btVector3 side = up.cross(fwd);
                // Each wheel takes a quarter of the mass and removes half of its sideways speed
                // per step. For 1200 kg sliding at 1 m/s with dt = 0.02 that is 7500 N.
                b.applyForce(up * load - side * (v.dot(side) * b.getMass() * 0.25f / dt * 0.5f), rel);
            }
            // Round and round at a town speed, as the traffic keeps moving.
            if (grounded > 0) {
                // Force is mass times 4, so a car gains 4 m/s² whatever it weighs, until it
                // reaches 8 m/s.
                if (b.getLinearVelocity().dot(fwd) < 8) b.applyCentralForce(fwd * b.getMass() * 4);
                b.applyTorque(up * b.getMass() * 0.5f);
                b.activate(true);
            }
        }
        world.stepSimulation(dt, 0, dt);
    }

    void frame() {
        accumulated += kFrame;
        // A frame of 1/60 s is shorter than a step of 0.02 s, so the first frame makes no step and
        // later ones usually make one, about five steps in six frames.
        while (accumulated >= 0.02f) {
            accumulated -= 0.02f;
            step(0.02f);
        }
        for (RawCar& car : cars) {
            const btTransform& t = car.body->getWorldTransform();
            const btVector3 eye = t * car.eye;
            for (const game::TrafficRay& r : car.rays) {
                // Rays are cast once per frame rather than per step. The offset runs along the
                // car's own x axis, so the rays turn with it.
                const btVector3 from = eye + t.getBasis() * btVector3(r.originOffset, 0, 0);
                // The direction is normalised, so r.length is in metres.
                const btVector3 to = from + t.getBasis() * bt(glm::normalize(r.direction)) * r.length;
                btCollisionWorld::ClosestRayResultCallback ray(from, to);
                world.rayTest(from, to, ray);
                // Nothing reads the result, so this keeps the compiler from dropping the cast.
                benchmark::DoNotOptimize(ray.m_closestHitFraction);
            }
        }
        if (!agents.empty()) {
            crowd->update(kFrame, nullptr);
            // A walker that arrived picks a new destination, as the pedestrians do.
            if (++frames % 30 == 0)
                for (int id : agents) {
                    const dtCrowdAgent* a = crowd->getAgent(id);
                    // The distance is squared and measured on the ground plane: within 1 m counts
                    // as arrived. The check runs every 30 frames, half a second.
                    if (a->targetState == DT_CROWDAGENT_TARGET_NONE ||
                        dtVdist2DSqr(a->npos, a->targetPos) < 1)
                        wander(id);
                }
        }
    }
};

// The filled city serves only as the source to copy from; its engine runs no frames once RawCity
// is built.
void CityFrameRaw(benchmark::State& state, int scale) {
    FilledCity filled(scale);
    if (!filled.traffic) {
        state.SkipWithError("the city has no traffic");
        return;
    }
    RawCity raw(filled);
    for (int i = 0; i < 60; ++i) raw.frame();  // the bodies settle on their wheels
    for (auto _ : state) raw.frame();
    state.counters["cars"] = static_cast<double>(raw.cars.size());
    state.counters["pedestrians"] = static_cast<double>(raw.agents.size());
    // objects holds static colliders and triggers together, so the triggers are subtracted.
    state.counters["static_colliders"] = static_cast<double>(raw.objects.size() - raw.triggers);
    state.counters["triggers"] = raw.triggers;
    state.counters["bodies"] = static_cast<double>(raw.cars.size() + raw.others.size());
}
// The name lists the raw runs next to the engine's own CityFrame results.
BENCHMARK_CAPTURE(CityFrameRaw, 1x, 1)->Name("CityFrame/raw/1x")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CityFrameRaw, 10x, 10)->Name("CityFrame/raw/10x")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench_support::prepareEnvironment("traffic-bench");
    // The content has to be loaded before a benchmark builds its city.
    bench_support::loadGameContent();
    return bench_support::runBenchmarks(argc, argv);
}
