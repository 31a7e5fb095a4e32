// The physics server against the same work done with plain Bullet calls in the same run: a step of 100
// wheeled cars on a city of 2,000 static boxes, 10 m look-ahead rays, and radius-60 sphere overlaps.
// Quote the ratios (ours / raw) of one run; absolute times depend on the build.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/raw_bullet.h"
#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/register_physics.h"

using namespace platform;

namespace {

// Builds the same street scene twice, once through the engine and once straight on Bullet, and
// times both under the same driving rule and the same queries. city(), carStart() and kMounts feed
// both builds and probe() feeds both sets of queries, so a change there moves both sides together.
// Each world is a function-local static that is built on first use, runs 100 steps in its
// constructor to settle, and is then shared by the step, ray and overlap benchmarks. The cars
// therefore stand wherever the benchmarks before have left them.
constexpr int kCars = 100;
constexpr float kStep = 0.02f;

// A fixed seed and plain integer arithmetic give the same sequence on each run, so both worlds get
// identical buildings although each calls city() for itself.
struct Lcg {
    uint32_t s = 12345;
    float next() {
        // Unsigned overflow wraps modulo 2^32, which is what the generator relies on.
        s = s * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result stays
        // below 1.
        return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    }
    float range(float a, float b) { return a + (b - a) * next(); }
};

// The size is the full edge length; the raw side halves it for Bullet.
struct Block {
    Vec3 center, size;
};

// A 50 x 40 grid of buildings, 25 m apart, with streets between them.
std::vector<Block> city() {
    std::vector<Block> out;
    Lcg r;
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 40; ++j) {
            // The draws happen in the order w, d, h; reordering them changes the city. A footprint
            // of at most 14 m on a 25 m grid leaves at least 11 m of street.
            float w = r.range(8, 14), d = r.range(8, 14), h = r.range(4, 30);
            // A centre at h / 2 puts the base at y = 0, level with the top of the ground box.
            out.push_back({{i * 25.0f, h / 2, j * 25.0f}, {w, h, d}});
        }
    return out;
}
// Cars stand in the streets (x = 12.5 + 25 k), heading along +z.
Vec3 carStart(int i) { return {12.5f + 25.0f * static_cast<float>(i % 48), 0.8f, 10.0f + 90.0f * (i / 48)}; }

// origins[i] and dirs[i] form one ray; centers belong to the overlap queries alone. The ranges
// 1225 and 975 are 49 x 25 and 39 x 25, the span between the outermost building centres.
struct Probe {
    std::vector<Vec3> origins, dirs, centers;
    Probe() {
        Lcg r;
        r.s = 777;
        for (int i = 0; i < 10000; ++i) {
            origins.push_back({r.range(0, 1225), 1, r.range(0, 975)});
            float a = r.range(0, 2 * kPi);
            // A unit vector, so 10 times it is 10 m. With y = 0 the ray stays 1 m above the ground
            // and can meet only what stands on it.
            dirs.push_back({std::sin(a), 0, std::cos(a)});
        }
        // Drawn from the same generator after the rays, so changing the number of rays moves these
        // centres too.
        for (int i = 0; i < 1000; ++i) centers.push_back({r.range(0, 1225), 1, r.range(0, 975)});
    }
};
const Probe& probe() {
    static Probe p;
    return p;
}

// Relative to the car's transform. Front wheels come first, so indices 2 and 3 are the rear pair,
// which both step() methods drive.
const Vec3 kMounts[4] = {
    {0.8f, -0.2f, 1.4f}, {-0.8f, -0.2f, 1.4f}, {0.8f, -0.2f, -1.4f}, {-0.8f, -0.2f, -1.4f}};

// ---------------------------------------------------------------- ours

struct Ours {
    // The raw pointers below refer to objects made by this engine and are not deleted here.
    std::unique_ptr<Engine> engine;
    PhysicsWorld* world = nullptr;
    std::vector<Rigidbody*> cars;
    std::vector<WheelCollider*> wheels;
    std::vector<SceneObject*> blocks;
    Ours() {
        engine = std::make_unique<Engine>();
        registerPhysicsTypes();
        world = &PhysicsWorld::require();
        SceneObject& ground = engine->createObject("Ground");
        // Covers x from -100 to 1300 and z from -100 to 1100, beyond the city on each side, with
        // its top at y = 0.
        ground.transform().setPosition({600, -0.5f, 500});
        ground.addComponent<BoxCollider>().size = {1400, 1, 1200};
        {
            // As a scene file loads: fields are set before the colliders wake.
            Engine::BuildScope scope(*engine);
            for (const Block& b : city()) {
                SceneObject& o = engine->createObject("Block");
                o.transform().setPosition(b.center);
                o.addComponent<BoxCollider>().size = b.size;
                blocks.push_back(&o);
            }
        }
        // The blocks were collected so that they can be activated here, once the scope has closed
        // and their sizes and positions are in place.
        for (SceneObject* o : blocks) engine->activateTree(*o);
        for (int i = 0; i < kCars; ++i) {
            SceneObject& car = engine->createObject("Car");
            // Car 50, for example, has i % 48 = 2 and i / 48 = 1, so it starts at x = 62.5, z =
            // 100.
            car.transform().setPosition(carStart(i));
            car.setLayer(9);
            auto& rb = car.addComponent<Rigidbody>();
            rb.mass = 1500;
            rb.centerOfMass = {0, -0.3f, 0};
            car.addComponent<BoxCollider>().size = {1.8f, 0.8f, 4.2f};
            for (const Vec3& m : kMounts) {
                SceneObject& w = engine->createObject("Wheel", &car.transform());
                w.setLayer(9);
                w.transform().localPosition = m;
                auto& wc = w.addComponent<WheelCollider>();
                wc.radius = 0.35f;
                wc.spring = 25000;
                wc.damper = 1500;
                // Four wheels per car in kMounts order: step() finds wheel k of car c at index c *
                // 4 + k.
                wheels.push_back(&wc);
            }
            cars.push_back(&rb);
        }
        world->syncNow();
        // Two simulated seconds, so that the cars' first drop onto their wheels stays out of the
        // timings.
        for (int i = 0; i < 100; ++i) step();
    }
    void step() {
        for (size_t c = 0; c < cars.size(); ++c) {
            // Below 8 m/s the rear wheels get 300 each, otherwise nothing, so cars hover around
            // that speed instead of accelerating through the run. Raw::step() uses the same
            // threshold.
            bool slow = glm::length(cars[c]->velocity()) < 8;
            for (int k = 2; k < 4; ++k)
                wheels[c * 4 + static_cast<size_t>(k)]->motorTorque = slow ? 300.0f : 0.0f;
        }
        world->physicsStep(kStep);
        world->dispatchContacts();
    }
};

// Keeps one world for the whole process: the benchmark library may call a benchmark function
// several times, and rebuilding 2,000 blocks each time would be slow.
Ours& ours() {
    static Ours o;
    return o;
}

// ---------------------------------------------------------------- raw Bullet

struct Raw : bench_support::RawBulletWorld {
    // Borrowed pointers; the base's objects vector owns the bodies.
    std::vector<btRigidBody*> cars;
    std::vector<float> torque;

    btCollisionObject* addStatic(const Vec3& c, const Vec3& size) {
        // btBoxShape takes half extents, hence the factor 0.5.
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shapes.back().get());
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
        // Static objects are masked against their own group, so ground and buildings form no pairs
        // with each other.
        world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        objects.push_back(std::move(o));
        return objects.back().get();
    }
    Raw() {
        world.setGravity(btVector3(0, -9.81f, 0));
        addStatic({600, -0.5f, 500}, {1400, 1, 1200});
        for (const Block& b : city()) addStatic(b.center, b.size);
        // Half of the 1.8 x 0.8 x 4.2 box used in Ours. One shape serves all the cars.
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.9f, 0.4f, 2.1f)));
        btCollisionShape* carShape = shapes.back().get();
        for (int i = 0; i < kCars; ++i) {
            btVector3 inertia;
            carShape->calculateLocalInertia(1500, inertia);
            // Bullet takes the body's origin as its centre of mass. Starting the origin 0.3 lower,
            // at y = 0.5, matches the centerOfMass set in Ours; step() adds the 0.3 back for the
            // wheel mounts.
            Vec3 p = carStart(i) + Vec3(0, -0.3f, 0);
            // No motion state: poses are read directly from the body.
            btRigidBody::btRigidBodyConstructionInfo info(1500, nullptr, carShape, inertia);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
            auto body = std::make_unique<btRigidBody>(info);
            world.addRigidBody(body.get());
            cars.push_back(body.get());
            objects.push_back(std::move(body));
        }
        torque.assign(kCars, 0);
        for (int i = 0; i < 100; ++i) step();
    }
    // The least a ray-cast car needs each step: four rays, a spring and damper, tyre forces, then the step
    // and reading the poses back.
    void step() {
        for (size_t c = 0; c < cars.size(); ++c) {
            btRigidBody& b = *cars[c];
            const btTransform& t = b.getWorldTransform();
            // The basis columns are the body's own axes in world space.
            btVector3 up = t.getBasis().getColumn(1), fwd = t.getBasis().getColumn(2),
                      side = t.getBasis().getColumn(0);
            bool slow = b.getLinearVelocity().length() < 8;
            for (int k = 0; k < 4; ++k) {
                btVector3 mount = t * btVector3(kMounts[k].x, kMounts[k].y + 0.3f, kMounts[k].z);
                // At the start a mount is at y = 0.6 and its ray ends at -0.05, so the spring is
                // compressed by 0.05 m and pushes with 1250 N.
                btVector3 to = mount - up * 0.65f;
                btCollisionWorld::ClosestRayResultCallback ray(mount, to);
                ray.m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
                // Only static objects are hit, so a wheel ray ignores its own car and the others.
                ray.m_collisionFilterMask = btBroadphaseProxy::StaticFilter;
                world.rayTest(mount, to, ray);
                if (!ray.hasHit()) continue;
                // applyForce() and getVelocityInLocalPoint() both expect an offset from the centre
                // of mass in world axes.
                btVector3 rel = ray.m_hitPointWorld - b.getCenterOfMassPosition();
                btVector3 v = b.getVelocityInLocalPoint(rel);
                float comp = 0.65f * (1 - ray.m_closestHitFraction);
                // Compression is the unused part of the ray. Upward motion reduces the load, and
                // the floor of zero keeps the spring from pulling the car down.
                float load = std::max(0.0f, 25000 * comp - 1500 * v.dot(up));
                // Side grip never exceeds the load. As load is not negative, the clamp bounds are
                // in order.
                float fy = std::clamp(-v.dot(side) * 4000.0f, -load, load);
                // A driven wheel pushes with torque over radius, 300 / 0.35 = 857 N, capped by the
                // load; otherwise a drag of 20 N per m/s applies.
                float fx = k >= 2 && slow ? std::min(300 / 0.35f, load) : -v.dot(fwd) * 20.0f;
                b.applyForce(up * load + fwd * fx + side * fy, rel);
            }
            // Applying a force does not wake a sleeping body, so a car that should be driving is
            // woken explicitly.
            if (slow) b.activate(true);
        }
        // Zero substeps makes Bullet take exactly one step of kStep, without its own accumulator
        // or interpolation.
        world.stepSimulation(kStep, 0, kStep);
        btTransform sink;
        for (btRigidBody* b : cars) sink = b->getWorldTransform();
        benchmark::DoNotOptimize(sink);
    }
};

Raw& raw() {
    static Raw r;
    return r;
}

struct RawClosest final : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
};

// contactTest() reports contact points, several of which may belong to one object, so hits keeps
// each object once. Set probeObject before the test.
struct RawOverlap final : btCollisionWorld::ContactResultCallback {
    std::vector<const btCollisionObject*> hits;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // A positive distance means the shapes are near but do not touch.
        if (cp.getDistance() > 0) return 0;
        const btCollisionObject* o = b->getCollisionObject();
        // The probe can be on either side of the pair; the other object is the one found.
        if (o == probeObject) o = a->getCollisionObject();
        if (std::find(hits.begin(), hits.end(), o) == hits.end()) hits.push_back(o);
        return 0;
    }
    const btCollisionObject* probeObject = nullptr;
};

// ---------------------------------------------------------------- benchmarks

void BM_Step100Cars_Ours(benchmark::State& state) {
    // Fetched before the loop, so building and settling the world is not timed.
    Ours& o = ours();
    for (auto _ : state) o.step();
}
void BM_Step100Cars_Raw(benchmark::State& state) {
    Raw& r = raw();
    for (auto _ : state) r.step();
}

void BM_Ray10m_Ours(benchmark::State& state) {
    Ours& o = ours();
    const Probe& p = probe();
    int hits = 0;
    for (auto _ : state)
        for (size_t i = 0; i < p.origins.size(); ++i)
            if (o.world->raycast(p.origins[i], p.dirs[i], 10)) ++hits;
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.origins.size()));
    state.counters["objects"] = o.world->colliderObjectCount();
    // hits sums over the iterations, so this is the count per pass of 10,000 rays. Comparing it
    // with the raw benchmark shows whether both worlds answer alike.
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
void BM_Ray10m_Raw(benchmark::State& state) {
    Raw& r = raw();
    const Probe& p = probe();
    int hits = 0;
    for (auto _ : state)
        for (size_t i = 0; i < p.origins.size(); ++i) {
            btVector3 from(p.origins[i].x, p.origins[i].y, p.origins[i].z);
            btVector3 to = from + btVector3(p.dirs[i].x, p.dirs[i].y, p.dirs[i].z) * 10;
            // A fresh callback for each ray, because the closest fraction kept from an earlier hit
            // would cut the next ray short.
            RawClosest cb(from, to);
            r.world.rayTest(from, to, cb);
            if (cb.hasHit()) ++hits;
        }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.origins.size()));
    state.counters["objects"] = r.world.getNumCollisionObjects();
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_Overlap60_Ours(benchmark::State& state) {
    Ours& o = ours();
    const Probe& p = probe();
    size_t found = 0;
    for (auto _ : state)
        for (const Vec3& c : p.centers) found += o.world->overlapSphere(c, 60).size();
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.centers.size()));
    // Average number of objects per sphere, not per iteration.
    state.counters["found"] =
        static_cast<double>(found) / static_cast<double>(state.iterations() * p.centers.size());
}
void BM_Overlap60_Raw(benchmark::State& state) {
    Raw& r = raw();
    const Probe& p = probe();
    btSphereShape sphere(60);
    // Never added to the world, so it cannot be found by its own query; only its transform changes
    // between tests.
    btCollisionObject probeObject;
    probeObject.setCollisionShape(&sphere);
    size_t found = 0;
    for (auto _ : state)
        for (const Vec3& c : p.centers) {
            probeObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
            RawOverlap cb;
            cb.probeObject = &probeObject;
            r.world.contactTest(&probeObject, cb);
            found += cb.hits.size();
        }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.centers.size()));
    state.counters["found"] =
        static_cast<double>(found) / static_cast<double>(state.iterations() * p.centers.size());
}

}  // namespace

// A fixed count makes both sides simulate the same 20 seconds (1000 x 0.02), with no trial runs
// moving the shared worlds on.
BENCHMARK(BM_Step100Cars_Ours)->Unit(benchmark::kMillisecond)->Iterations(1000);
BENCHMARK(BM_Step100Cars_Raw)->Unit(benchmark::kMillisecond)->Iterations(1000);
BENCHMARK(BM_Ray10m_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ray10m_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Overlap60_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Overlap60_Raw)->Unit(benchmark::kMillisecond);
