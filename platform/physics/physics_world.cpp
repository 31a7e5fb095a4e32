/*
 * Ties the scene's colliders and bodies to a Bullet world, steps that world, turns its contacts
 * into component callbacks and answers ray, sweep and overlap queries. Every Bullet object has a
 * PhysicsProxy, reached through Bullet's user pointers and through the components, so either side
 * can find the other. A step copies Transforms and settings into Bullet, adds wheel forces,
 * simulates, writes poses back and queues contact events. Those events reach components later,
 * when dispatchContacts runs. Compound shapes are rebuilt lazily: changes mark a body dirty, and
 * flush must run before anything relies on child indices matching the collider list.
 */
#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/project.h"
#include "platform/physics/physics_internal.h"

namespace platform {

namespace {

// Children of compounds on layers that do not collide never touch, though their bodies may.
bool childShapesCollide(const btCollisionShape* a, const btCollisionShape* b) {
    auto* ca = static_cast<const Collider*>(a->getUserPointer());
    auto* cb = static_cast<const Collider*>(b->getUserPointer());
    // A shape that carries no collider is let through. makeSingle and buildBody put the collider
    // on each shape they make, but not on the compound that holds them.
    if (!ca || !cb) return true;
    return project().layersCollide(ca->object().layer(), cb->object().layer());
}

float linearDamping(float drag, float dt) {
    // Bullet scales velocity by (1 - d)^dt each step; drag means v /= 1 + drag * dt.
    if (drag <= 0) return 0;
    // Solves (1 - d)^dt = 1 / (1 + drag * dt) for d. With drag 1 and dt 0.02 a step must divide
    // speed by 1.02, so 1 - d = 1.02^-50, about 0.37, and d is about 0.63. The result depends on
    // dt, so a new step length needs the damping worked out again.
    return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
}

// Asked when the bounds of two objects begin to overlap; a refused pair never reaches the contact
// tests. Bullet keeps the answer for as long as the pair stays in its cache, which is why a layer
// change has to refresh the object's broadphase proxy.
struct Filter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        PhysicsProxy* a = proxyOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        PhysicsProxy* b = proxyOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) return false;
        return pairWanted(*a, *b);
    }
};

// Needs a collider that is not null. The reported object is the body's when the collider has one,
// so a hit on a child part names the whole moving thing, while h.collider still tells which part
// was struck.
RaycastHit makeHit(Collider* c, const btVector3& point, const btVector3& normal, float distance) {
    RaycastHit h;
    h.point = toVec(point);
    h.normal = normalized(toVec(normal));
    h.distance = distance;
    h.collider = c;
    h.rigidbody = c->attachedRigidbody();
    h.object = h.rigidbody ? &h.rigidbody->object() : &c->object();
    return h;
}

// Collects hits without ever lowering m_closestHitFraction, so nothing behind the first hit is
// pruned. The hits come in the order the broadphase visits objects, and one collider may appear
// more than once; raycastAll sorts them and drops repeats.
struct RayAll final : btCollisionWorld::RayResultCallback {
    QueryFilter filter;
    struct Hit {
        Collider* c;
        float fraction;
        btVector3 normal;
    };
    std::vector<Hit> hits;
    explicit RayAll(QueryFilter f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accepts(proxyOf(static_cast<btCollisionObject*>(proxy->m_clientObject)));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        Collider* c = hitCollider(proxyOf(r.m_collisionObject), r.m_localShapeInfo);
        // needsCollision judged the whole object by the union of its layers, so the single
        // collider is checked again. For a compound with parts on layers 3 and 5 and a mask for
        // layer 5, the object passes but a hit on the layer 3 part is dropped here.
        if (!filter.accepts(c)) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        hits.push_back({c, r.m_hitFraction,
                        normalInWorld
                            ? r.m_hitNormalLocal
                            : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal});
        return m_closestHitFraction;  // keep going: every hit is wanted
    }
};

// Bullet casts rays against convex shapes iteratively, and against a very large box (a city's ground slab)
// a short ray such as a ground probe misses at most points. Boxes, alone or in compounds, are therefore hit
// exactly with a slab test; every other shape goes through Bullet as before. A ray that starts inside a box
// does not hit it, as a ray from inside any other solid does not.
class PreciseRay final : public btBroadphaseRayCallback {
  public:
    // Fills the fields Bullet's broadphase reads to walk its tree along the ray. The two ends must
    // differ, since the direction is normalized. From (0,0,0) to (0,-2,0) the direction is
    // (0,-1,0), only the y sign is set and m_lambda_max is 2; the zero x and z components get a
    // huge inverse instead of a division by zero.
    PreciseRay(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result)
        : from_(from), to_(to), result_(result) {
        fromT_.setIdentity();
        fromT_.setOrigin(from);
        toT_.setIdentity();
        toT_.setOrigin(to);
        btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(to - from);
    }

    // Returning false tells the caller to stop: after a hit at fraction 0 nothing can be nearer.
    // An object the filter refuses returns true, so the walk goes on past it.
    bool process(const btBroadphaseProxy* proxy) override {
        if (result_.m_closestHitFraction == 0) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!result_.needsCollision(object->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = object->getCollisionShape();
        if (shape->isCompound()) {
            auto* compound = static_cast<const btCompoundShape*>(shape);
            // Children are tested one by one with their index, because the index is what later
            // leads from the hit to its collider. Each child's place in the world is the object's
            // transform times the child's own.
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                test(object, compound->getChildShape(i),
                     object->getWorldTransform() * compound->getChildTransform(i), i);
        } else {
            test(object, shape, object->getWorldTransform(), -1);
        }
        return true;
    }

  private:
    // Passes a compound child's index on, as Bullet's own compound ray test does.
    struct ChildResult final : btCollisionWorld::RayResultCallback {
        btCollisionWorld::RayResultCallback& outer;
        int child;
        ChildResult(btCollisionWorld::RayResultCallback& o, int c) : outer(o), child(c) {
            // Starting from the outer callback's fraction and flags lets Bullet skip whatever lies
            // behind a hit already found on another child or object.
            m_closestHitFraction = o.m_closestHitFraction;
            m_collisionFilterGroup = o.m_collisionFilterGroup;
            m_collisionFilterMask = o.m_collisionFilterMask;
            m_flags = o.m_flags;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            // The child index travels in m_triangleIndex, where hitCollider looks for it, and
            // replaces any index Bullet had put there for the shape itself. The info lives on the
            // stack, so the outer callback must not keep the pointer.
            btCollisionWorld::LocalShapeInfo info{-1, child};
            r.m_localShapeInfo = &info;
            btScalar f = outer.addSingleResult(r, normalInWorld);
            // Read back from the outer callback rather than taken from the hit: the outer one may
            // have refused the collider, and then its fraction is unchanged and farther hits must
            // still count.
            m_closestHitFraction = outer.m_closestHitFraction;
            return f;
        }
    };

    void test(btCollisionObject* object, const btCollisionShape* shape, const btTransform& at, int child) {
        // Shapes other than boxes go to Bullet's own ray test. A child index below 0 means the
        // shape is the object's own, so there is no index to pass on and the result needs no
        // wrapper.
        if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) {
            if (child < 0) {
                btCollisionWorld::rayTestSingle(fromT_, toT_, object, shape, at, result_);
            } else {
                ChildResult wrapped(result_, child);
                btCollisionWorld::rayTestSingle(fromT_, toT_, object, shape, at, wrapped);
            }
            return;
        }
        const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        // The ray is moved into the box's own space, where the box is axis-aligned around the
        // origin and the slab test applies however the box is turned.
        const btTransform inverse = at.inverse();
        const btVector3 localFrom = inverse * from_, localTo = inverse * to_;
        // An outcode of 0 means the start lies outside none of the six faces, that is, inside the
        // box or on its surface, and such a ray reports no hit.
        if (btOutcode(localFrom, half) == 0) return;
        // Going in, param is the farthest fraction accepted, so 1 keeps the test to the segment;
        // coming out it is the fraction of the entry point. For a box of half size 1 at the origin
        // and a ray from (0,5,0) to (0,-5,0) it becomes 0.4, the point y = 1.
        btScalar param = 1;
        btVector3 normal;
        // btRayAabb gives the face normal pointing into the box.
        if (!btRayAabb(localFrom, localTo, -half, half, param, normal)) return;
        if (param > result_.m_closestHitFraction) return;
        btCollisionWorld::LocalShapeInfo info{-1, child};
        btCollisionWorld::LocalRayResult hit(object, child < 0 ? nullptr : &info, at.getBasis() * -normal,
                                             param);
        // The normal has been turned to world space already, and true tells the callback not to
        // turn it a second time.
        result_.addSingleResult(hit, true);
    }

    btVector3 from_, to_;
    btTransform fromT_, toT_;
    btCollisionWorld::RayResultCallback& result_;
};

}  // namespace

// The broadphase calls process for the objects whose bounds the ray may cross, so the exact tests
// run on those alone.
void rayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& result) {
    PreciseRay ray(from, to, result);
    world.getBroadphase()->rayTest(from, to, ray);
}

void rayTest(const std::vector<btCollisionObject*>& candidates, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& result) {
    PreciseRay ray(from, to, result);
    // Stands in for the broadphase walk: the box around the ray is compared with each candidate's
    // bounds before the exact test. The bounds are read from the broadphase proxy, so the
    // candidates must still be in the world when this runs.
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    for (btCollisionObject* o : candidates) {
        const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        if (!TestAabbAgainstAabb2(lo, hi, proxy->m_aabbMin, proxy->m_aabbMax)) continue;
        if (!ray.process(proxy)) break;
    }
}

namespace {

// Keeps the nearest hit of a moving shape. As with rays, needsCollision filters whole objects by
// their combined layers, and addSingleResult then filters the collider that was struck.
struct SweepClosest final : btCollisionWorld::ConvexResultCallback {
    QueryFilter filter;
    Collider* collider = nullptr;
    btVector3 point, normal;
    explicit SweepClosest(QueryFilter f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accepts(proxyOf(static_cast<btCollisionObject*>(proxy->m_clientObject)));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        Collider* c = hitCollider(proxyOf(r.m_hitCollisionObject), r.m_localShapeInfo);
        if (!filter.accepts(c) || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        collider = c;
        // Bullet gives this point in world space in spite of its name, as its own closest-hit
        // callback takes it, so it is stored unturned; only the normal may still be in the
        // object's space.
        point = r.m_hitPointLocal;
        normal = normalInWorld ? r.m_hitNormalLocal
                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

struct AnyContact final : btCollisionWorld::ContactResultCallback {
    bool hit = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // Bullet can also report points that are close but still apart; those have a positive
        // distance and do not count as touching.
        if (cp.getDistance() <= 0) hit = true;
        return 0;
    }
};

// Projects p on the segment and clamps to its ends; a segment of zero length counts as the point
// a. For p (0,3,0) and a segment from (0,-1,0) to (0,1,0), t is 8 / 4 = 2, clamped to 1, the
// nearest point is (0,1,0) and the result is 4. Callers compare squares, which saves the root.
float segmentDistanceSq(const btVector3& p, const btVector3& a, const btVector3& b) {
    btVector3 ab = b - a;
    btScalar len2 = ab.length2();
    btScalar t = len2 > 0 ? std::clamp((p - a).dot(ab) / len2, btScalar(0), btScalar(1)) : 0;
    return (a + ab * t - p).length2();
}

}  // namespace

bool pairWanted(const PhysicsProxy& a, const PhysicsProxy& b) {
    // Parts of one body, its triggers included, never meet each other. Two objects that both lack
    // a body are not paired either, so a trigger standing alone hears bodies and the triggers they
    // carry, but not static geometry.
    if (a.body && a.body == b.body) return false;
    if (!a.body && !b.body) return false;
    if (!a.trigger && !b.trigger) {
        // Solid pairs need at least one side that Bullet can push, so a kinematic body against a
        // wall makes no contact. Triggers skip this test, which is how a kinematic body still sets
        // them off.
        if (!a.dynamic() && !b.dynamic()) return false;
        if (a.colliders.empty() || b.colliders.empty()) return false;
    }
    // Both sides must agree. For a compound the bits are unions over its colliders, so this is a
    // coarse test: it can let through a pair whose actual parts do not collide, and
    // childShapesCollide and gatherContacts decide for the single colliders.
    return (a.layerBits & b.collideMask) != 0 && (b.layerBits & a.collideMask) != 0;
}

// ---------------------------------------------------------------- the world's state

struct PairKey {
    // lo is the collider with the smaller serial. The fixed order gives a pair the same key
    // whichever of the two Bullet lists first.
    Collider* lo;
    Collider* hi;
    bool operator==(const PairKey&) const = default;
};
struct PairKeyHash {
    size_t operator()(const PairKey& k) const {
        return std::hash<const void*>()(k.lo) * 31 ^ std::hash<const void*>()(k.hi);
    }
};

struct RawPoint {
    btVector3 onLo, onHi, normal;  // normal from hi toward lo
    // Zero or negative for stored points, the depth of the overlap: gatherContacts skips points
    // with a gap.
    float separation;
    float impulse;
};

// One callback waiting to be delivered. The colliders are held by Ref because an earlier callback
// in the same dispatch may destroy them; deliver checks both before use.
struct Event {
    enum Kind { Enter, Stay, Exit } kind;
    bool trigger;
    bool forced;  // an exit made by a collider leaving the world
    Ref<Collider> lo, hi;
    std::vector<RawPoint> points;
    // The velocities from before the solver ran. Read after the step, a body that hit a wall would
    // already have lost the speed it struck with. Exit events leave these at zero and carry no
    // points.
    Vec3 velLo{0}, velHi{0};
};

// What was touching after the last step. The trigger flag is kept so that an exit is of the same
// kind as the enter before it, even if the collider has changed since.
struct ActivePair {
    Ref<Collider> lo, hi;
    bool trigger;
};

namespace {

// Bullet's default pools hold 4,096 contact manifolds and collision algorithms (4.4 MB) from the start; the
// city with full traffic has a few dozen manifolds at once, and past its pool Bullet allocates one by one.
btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
}

}  // namespace

// A proxy sits in exactly one of statics and movers, and its index is its position there. Members
// are built in the order declared and destroyed in reverse, so the configuration, dispatcher,
// broadphase and solver must stay above the world that points at them.
struct PhysicsWorld::Impl {
    Engine& engine;
    btDefaultCollisionConfiguration config{poolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Filter filter;
    // The step length the bodies' damping was worked out for.
    float stepDt = 0.02f;

    // Every Bullet object we own, in two lists: the city's thousands of static colliders, looked at a slice
    // per step, and bodies and triggers, looked at every step.
    std::vector<PhysicsProxy*> statics, movers;
    std::vector<PhysicsProxy*> freshStatics;  // those with freshSteps left, looked at every step
    std::vector<PhysicsProxy*> due;           // this step's statics
    std::vector<PhysicsProxy*> moversNow;     // this step's movers
    // A scratch buffer kept between calls so that comparing thousands of colliders does not
    // allocate for each. Its content is good only until the next keyOf into it.
    std::vector<float> key;                   // a collider's shape key, read each step
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> unattached;         // in the world but waiting for an object to become usable
    std::vector<Ref<Collider>> wokenTriggers;  // awake for this step only
    PhysicsWorld::Wheels wheels;
    // Set together with a proxy's shapeDirty. Flush trusts it and returns at once when it is
    // false, so marking a shape dirty without setting it leaves the old compound in use until the
    // next sync notices.
    bool bodiesDirty = false;

    // The pairs touching after the last gather. Comparing them with the new contacts is what
    // decides between enter, stay and exit.
    std::unordered_map<PairKey, ActivePair, PairKeyHash> active;
    std::vector<Event> events;
    // While events are being delivered, exits caused by the callbacks join the end of the queue
    // instead of being called from inside another callback.
    bool dispatching = false;
    // A static collider that keeps its place in the list is looked at once in 8 steps, so a change
    // to its Transform or fields can take up to 8 steps to reach Bullet.
    static constexpr size_t kStaticSlices = 8;
    size_t syncPhase = 0;

    explicit Impl(Engine& e) : engine(e) {
        world.setGravity(btVector3(0, -9.81f, 0));
        // A city holds thousands of static boxes: Bullet would recompute all their bounds every step. Only
        // active objects get theirs updated; sync() updates a static collider's when it moves.
        world.setForceUpdateAllAabbs(false);
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // These two are globals of the Bullet library, not settings of this world, so they apply
        // to compounds in any Bullet world in the process.
        gCompoundChildShapePairCallback = childShapesCollide;
        gCompoundCompoundChildShapePairCallback = childShapesCollide;
    }
    ~Impl() {
        // Runs while the Bullet world still exists, as the members are destroyed after this body.
        // destroyProxy pops the proxy from its list, which is what ends the loop.
        for (auto* list : {&statics, &movers})
            while (!list->empty()) destroyProxy(list->back());
    }

    std::vector<PhysicsProxy*>& listOf(const PhysicsProxy& p) {
        // The answer depends on the proxy's body and trigger fields. They must be set before
        // addProxy and stay as they are until destroyProxy, or the index would be used on the
        // wrong list.
        return p.isStaticGeometry() ? statics : movers;
    }
    void addProxy(PhysicsProxy* p) {
        auto& list = listOf(*p);
        p->index = list.size();
        list.push_back(p);
    }

    // --- proxies
    void addProxyObject(PhysicsProxy* p) {
        // Rigid bodies need their own call: Bullet then integrates them and gives them the world's
        // gravity, which addCollisionObject would not do.
        if (auto* rb = btRigidBody::upcast(p->object))
            world.addRigidBody(rb);
        else
            world.addCollisionObject(p->object);
    }
    void removeProxyObject(PhysicsProxy* p) {
        if (!p->object) return;
        if (auto* rb = btRigidBody::upcast(p->object))
            world.removeRigidBody(rb);
        else
            world.removeCollisionObject(p->object);
    }
    void destroyProxy(PhysicsProxy* p) {
        // The object leaves the world before it is deleted, and the shapes go after the object
        // that points to them.
        removeProxyObject(p);
        delete p->object;
        p->object = nullptr;
        p->freeShapes();
        for (Collider* c : p->colliders)
            if (c->proxy_ == p) {
                c->proxy_ = nullptr;
                c->child_ = -1;
            }
        if (p->body && p->body->proxy_ == p) p->body->proxy_ = nullptr;
        // freshSteps above 0 means the proxy is also in freshStatics, which would otherwise keep a
        // pointer to freed memory.
        if (p->freshSteps > 0) std::erase(freshStatics, p);
        // Swap-remove: scenes unload thousands of colliders at once.
        auto& list = listOf(*p);
        // With A, B, C in the list and A leaving, C is copied to place 0, its index becomes 0 and
        // the last place is dropped. If p is itself the last, it is written over itself and
        // popped. The order of the list is therefore not stable.
        PhysicsProxy* last = list.back();
        list[p->index] = last;
        last->index = p->index;
        list.pop_back();
        delete p;
    }

    void refreshLayers(PhysicsProxy& p) {
        p.layerBits = 0;
        p.collideMask = 0;
        for (Collider* c : p.colliders) {
            int layer = c->object().layer();
            // Remembers the layer the masks were made from, so that syncShapes can tell when code
            // moves the object to another one. A layer must lie in 0 to 31 for the shift;
            // colliders on layers 0 and 3 give layerBits 9.
            c->layer_ = layer;
            p.layerBits |= 1u << layer;
            p.collideMask |= project().collisionMask(layer);
        }
    }

    static void keyOf(const Collider& c, const Vec3& worldScale, std::vector<float>& out) {
        // The scale goes in with its signs, though shapes are made with absolute values. Stored
        // and fresh keys must both use the signed scale: mixing the two would make a mirrored
        // collider look changed at each check and rebuild it over and over.
        out.assign({worldScale.x, worldScale.y, worldScale.z});
        c.shapeKey(out);
    }

    static btTransform colliderWorld(const Collider& c, const Vec3& scale) {
        const Transform& t = c.transform();
        Quat r = t.rotation();
        // A Bullet transform holds no scale, so the scale goes into the shape's size and into the
        // centre offset here. An unrotated collider at (10,0,0) with centre (0,1,0) and scale 2
        // ends up at (10,2,0).
        return btTransform(toBt(r), toBt(t.position() + r * (c.center * scale)));
    }

    // A static or trigger collider: its own Bullet object.
    void makeSingle(Collider& c, Rigidbody* body) {
        auto* p = new PhysicsProxy;
        p->body = body;
        p->trigger = c.isTrigger;
        p->colliders = {&c};
        Vec3 scale = glm::abs(c.transform().lossyScale());
        c.body_ = body;
        btCollisionShape* shape = c.makeShape(scale);
        // The shape's pointer leads to the collider and the object's to the proxy. Mixing them up
        // would break the casts in childShapesCollide and proxyOf.
        shape->setUserPointer(&c);
        p->shape = shape;
        keyOf(c, c.transform().lossyScale(), c.key_);
        auto* o = new btCollisionObject;
        o->setCollisionShape(shape);
        o->setUserPointer(p);
        o->setWorldTransform(colliderWorld(c, scale));
        o->setInterpolationWorldTransform(o->getWorldTransform());
        int flags = o->getCollisionFlags();
        if (c.isTrigger) {
            // With this flag Bullet still finds the contacts of a trigger but does not push
            // anything apart.
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            flags |= body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
            // A trigger on a body moves with it; one without a body sleeps as static geometry does, and is
            // woken for the steps in which it appears or moves (see wakeForStep).
            o->setActivationState(body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        } else {
            flags |= btCollisionObject::CF_STATIC_OBJECT;
            o->setActivationState(ISLAND_SLEEPING);
        }
        o->setCollisionFlags(flags);
        p->object = o;
        // Recorded so that the first syncPlacement does not take the starting pose for a move.
        p->lastPos = c.transform().position();
        p->lastRot = c.transform().rotation();
        refreshLayers(*p);
        addProxy(p);
        if (p->isStaticGeometry()) {
            p->freshSteps = 3;  // code usually sets fields right after adding the collider
            freshStatics.push_back(p);
        }
        c.proxy_ = p;
        c.child_ = -1;
        // Adding the object can ask the overlap filter about its neighbours at once, so the user
        // pointer, flags and layer masks all have to be in place before this.
        addProxyObject(p);
        if (p->trigger && !body) wakeForStep(*p);
    }

    // Bullet looks at a pair only when one side is awake: a trigger with no body that appears, moves or
    // changes layer is woken for the next step, so a body asleep under it still hears it come and go.
    void wakeForStep(PhysicsProxy& p) {
        // An active trigger is left alone, which keeps it from entering wokenTriggers twice. The
        // list holds Refs because the collider may be destroyed before the step ends.
        if (p.object->getActivationState() == ACTIVE_TAG) return;
        p.object->forceActivationState(ACTIVE_TAG);
        wokenTriggers.push_back(Ref<Collider>(p.colliders[0]));
    }
    void sleepWokenTriggers() {
        // Since it was woken a trigger may have been destroyed, taken out of the world or moved to
        // a body, where it has to stay awake, so each is looked up afresh.
        for (const Ref<Collider>& c : wokenTriggers)
            if (c && c->proxy_ && c->proxy_->object && !c->proxy_->body)
                c->proxy_->object->forceActivationState(ISLAND_SLEEPING);
        wokenTriggers.clear();
    }

    // Starts at the collider's own object and walks up. A body counts only while it has a proxy,
    // that is, while it is in the world; removeBody relies on this to let colliders find the next
    // body above.
    static Rigidbody* nearestBody(const Collider& c) {
        for (SceneObject* o = &c.object(); o; o = o->parentObject())
            for (Rigidbody* rb : o->getComponents<Rigidbody>())
                if (rb->proxy_) return rb;
        return nullptr;
    }

    void attach(Collider& c) {
        // From here there are three ways: a wheel only joins the wheel list, a trigger or bodyless
        // collider gets its own object, and a solid collider on a body becomes a child of that
        // body's compound.
        std::erase(unattached, &c);
        if (c.isWheel()) {
            c.body_ = nearestBody(c);
            wheels.add(static_cast<WheelCollider&>(c));
            return;
        }
        Rigidbody* body = nearestBody(c);
        if (c.isTrigger || !body) {
            makeSingle(c, body);
            return;
        }
        PhysicsProxy* p = body->proxy_;
        c.body_ = body;
        c.proxy_ = p;
        // Kept in serial order, so the compound's child order does not depend on the order in
        // which colliders joined. Until flush rebuilds the compound, this list and the Bullet
        // children may not match by index.
        auto at = std::lower_bound(p->colliders.begin(), p->colliders.end(), &c,
                                   [](auto* a, auto* b) { return a->serial() < b->serial(); });
        p->colliders.insert(at, &c);
        p->shapeDirty = true;
        bodiesDirty = true;
    }

    // Takes a collider off its Bullet object, leaving its contacts alone.
    void detach(Collider& c) {
        // Wheels wait on this list too when their body leaves: a collider gone from the world must not stay.
        std::erase(unattached, &c);
        if (c.isWheel()) {
            wheels.remove(static_cast<WheelCollider&>(c));
            c.body_ = nullptr;
            return;
        }
        PhysicsProxy* p = c.proxy_;
        c.proxy_ = nullptr;
        c.child_ = -1;
        c.body_ = nullptr;
        if (!p) return;
        // A body's proxy outlives the collider and only needs a new shape. A single proxy exists
        // for this collider alone and is deleted, so callers must not touch it after detach.
        if (p->compound) {
            std::erase(p->colliders, &c);
            p->shapeDirty = true;
            bodiesDirty = true;
        } else {
            p->colliders.clear();
            destroyProxy(p);
        }
    }

    // --- bodies
    void buildBody(PhysicsProxy& p) {
        Rigidbody& rb = *p.body;
        btVector3 lin(0, 0, 0), ang(0, 0, 0);
        // A rebuild keeps the velocity of the Bullet body it replaces. A body that just joined
        // takes what was left waiting on the component, such as the velocity removeBody saved.
        bool had = p.object != nullptr;
        if (had) {
            auto* old = btRigidBody::upcast(p.object);
            lin = old->getLinearVelocity();
            ang = old->getAngularVelocity();
            removeProxyObject(&p);
            delete p.object;
            p.object = nullptr;
        } else {
            lin = toBt(rb.pendingVelocity_);
            ang = toBt(rb.pendingAngular_);
        }
        p.freeShapes();
        const Transform& t = rb.transform();
        Quat rot = t.rotation();
        // Bullet takes a body's origin as its centre of mass, so the body stands there and the
        // children are placed relative to it. With the object at (0,5,0) and centerOfMass
        // (0,-0.5,0), unrotated, the origin is (0,4.5,0) and a collider centred on the object gets
        // the offset (0,0.5,0).
        btTransform bodyT(toBt(rot), toBt(t.position() + rot * rb.centerOfMass));
        btTransform inv = bodyT.inverse();
        auto* compound = new btCompoundShape(true, static_cast<int>(p.colliders.size()));
        for (size_t i = 0; i < p.colliders.size(); ++i) {
            Collider& c = *p.colliders[i];
            Vec3 scale = glm::abs(c.transform().lossyScale());
            btCollisionShape* s = c.makeShape(scale);
            s->setUserPointer(&c);
            p.childShapes.push_back(s);
            compound->addChildShape(inv * colliderWorld(c, scale), s);
            // The same number as the child's index in the compound; colliderAt and bounds both
            // count on that.
            c.child_ = static_cast<int>(i);
            keyOf(c, c.transform().lossyScale(), c.key_);
        }
        p.shape = compound;
        p.compound = true;
        bool kinematic = rb.isKinematic;
        // Bullet treats mass 0 as immovable. That is right for a kinematic body, but a dynamic one
        // with mass 0 is raised to a tiny value so that it still moves.
        float mass = kinematic ? 0.0f : std::max(rb.mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        if (!kinematic) {
            if (p.colliders.empty())
                inertia = btVector3(1, 1, 1) * (0.4f * mass * 0.25f);
            else
                compound->calculateLocalInertia(mass, inertia);
        }
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound, inertia);
        info.m_startWorldTransform = bodyT;
        info.m_friction = 0.6f;
        info.m_rollingFriction = 0;
        info.m_restitution = 0;
        auto* body = new btRigidBody(info);
        body->setUserPointer(&p);
        body->setInterpolationWorldTransform(bodyT);
        body->setSleepingThresholds(0.15f, 0.15f);
        if (kinematic) {
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            // A kinematic body never falls asleep, so Bullet goes on updating its bounds and
            // testing its pairs wherever code moves it.
            body->setActivationState(DISABLE_DEACTIVATION);
        } else {
            body->setLinearVelocity(lin);
            body->setAngularVelocity(ang);
        }
        p.object = body;
        p.kinematic = kinematic;
        // The field as the component has it, not the raised mass given to Bullet: sync compares it
        // with rb.mass, and storing the raised value would rebuild a body of mass 0 every step.
        p.mass = rb.mass;
        p.com = rb.centerOfMass;
        p.shapeDirty = false;
        // A rebuilt body starts from Bullet's defaults: make applySettings write every setting again.
        p.drag = -1;
        p.useGravity = !rb.useGravity;
        p.axes = static_cast<uint8_t>(~rb.freeAxes());
        refreshLayers(p);
        addProxyObject(&p);
        // Has to follow addProxyObject, because Bullet hands the world's gravity to a body as it
        // is added and would undo a gravity switched off earlier.
        applySettings(p);
        p.writtenPos = t.localPosition;
        p.writtenRot = t.localRotation;
    }

    void applySettings(PhysicsProxy& p) {
        Rigidbody& rb = *p.body;
        auto* body = btRigidBody::upcast(p.object);
        // The proxy remembers the values last written, so Bullet is called only on a change.
        // Setting p.drag to -1 forces both dampings to be written again, even if the component's
        // fields are the same.
        if (p.drag != rb.drag || p.angularDrag != rb.angularDrag) {
            p.drag = rb.drag;
            p.angularDrag = rb.angularDrag;
            body->setDamping(linearDamping(rb.drag, stepDt), linearDamping(rb.angularDrag, stepDt));
        }
        if (p.useGravity != rb.useGravity || p.gravity != world.getGravity()) {
            p.useGravity = rb.useGravity;
            p.gravity = world.getGravity();
            if (rb.useGravity) {
                body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
                body->setGravity(world.getGravity());
            } else {
                body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
                body->setGravity(btVector3(0, 0, 0));
            }
        }
        uint8_t axes = rb.freeAxes();
        if (axes != p.axes) {
            p.axes = axes;
            // Bits 0 to 2 free movement along x, y and z, and bits 3 to 5 free rotation about
            // them. An axes value of 61, binary 111101, lets everything move except position along
            // y.
            body->setLinearFactor(btVector3(axes & 1 ? 1 : 0, axes & 2 ? 1 : 0, axes & 4 ? 1 : 0));
            body->setAngularFactor(btVector3(axes & 8 ? 1 : 0, axes & 16 ? 1 : 0, axes & 32 ? 1 : 0));
        }
    }

    void addBody(Rigidbody& rb) {
        if (rb.proxy_) return;
        auto* p = new PhysicsProxy;
        p->body = &rb;
        p->compound = true;
        // Set before the search below, since nearestBody ignores a body without a proxy and no
        // collider would find this one.
        rb.proxy_ = p;
        addProxy(p);
        bodies.push_back(&rb);
        // Colliders below it that now belong to it move over.
        for (Collider* c : rb.object().getComponentsInChildren<Collider>())
            if (c->inWorld_ && nearestBody(*c) == &rb && (c->body_ != &rb || !c->proxy_)) {
                detach(*c);
                attach(*c);
            }
        buildBody(*p);
        // buildBody has passed these on to Bullet; left in place, they could be given out again
        // later.
        rb.pendingVelocity_ = rb.pendingAngular_ = Vec3(0);
    }

    void removeBody(Rigidbody& rb) {
        PhysicsProxy* p = rb.proxy_;
        if (!p) return;
        auto* b = btRigidBody::upcast(p->object);
        if (b) {
            // Kept on the component so that a body taken out and added again goes on at the same
            // speed.
            rb.pendingVelocity_ = toVec(b->getLinearVelocity());
            rb.pendingAngular_ = toVec(b->getAngularVelocity());
        }
        // Gathers the compound's colliders, the triggers carried by the body and its wheels into a
        // separate list first, because detach changes the lists being walked here.
        std::vector<Collider*> moving = p->colliders;
        for (PhysicsProxy* q : movers)
            if (q != p && q->body == &rb)
                moving.insert(moving.end(), q->colliders.begin(), q->colliders.end());
        for (WheelCollider* w : wheels.list)
            if (w->body_ == &rb) moving.push_back(w);
        for (Collider* c : moving) detach(*c);
        std::erase(bodies, &rb);
        p->colliders.clear();
        destroyProxy(p);
        rb.proxy_ = nullptr;
        // What stays active finds its next body, or becomes static.
        for (Collider* c : moving) {
            // By now the body has no proxy, so attach finds a body farther up or none. Colliders
            // that are inactive or being destroyed wait in unattached, where sync tries them again
            // once their object is usable.
            if (c->object().activeInHierarchy() && !c->object().destroyed())
                attach(*c);
            else
                unattached.push_back(c);
        }
    }

    void flush() {
        // Cheap when nothing changed, so every query can call it first. It brings in colliders
        // that joined or left a body since the last step, but does not look for Transforms that
        // have moved.
        if (!bodiesDirty) return;
        bodiesDirty = false;
        for (Rigidbody* rb : bodies)
            if (rb->proxy_ && rb->proxy_->shapeDirty) buildBody(*rb->proxy_);
    }

    // --- contacts
    void endContacts(Collider& c) {
        // Exits are gathered and their pairs erased before any callback runs. A callback may
        // remove further colliders and come back here, which would upset a loop over active or
        // send the same exit twice.
        std::vector<Event> exits;
        for (auto it = active.begin(); it != active.end();) {
            if (it->first.lo == &c || it->first.hi == &c) {
                exits.push_back(
                    {Event::Exit, it->second.trigger, true, it->second.lo, it->second.hi, {}, {}, {}});
                it = active.erase(it);
            } else {
                ++it;
            }
        }
        // The map has no fixed order, so sorting by serial makes the callbacks come in the same
        // order from run to run.
        std::sort(exits.begin(), exits.end(), [](const Event& a, const Event& b) {
            auto sa = std::make_pair(a.lo->serial(), a.hi->serial());
            auto sb = std::make_pair(b.lo->serial(), b.hi->serial());
            return sa < sb;
        });
        if (dispatching) {
            for (auto& e : exits) events.push_back(std::move(e));
        } else {
            for (auto& e : exits) deliver(e);
        }
    }

    // The body's linear velocity as sync left it, before wheel forces and the solver; zero without
    // a body. Spin is not counted, so a point on a rotating body gets the body's plain velocity.
    Vec3 preVelocity(const Collider* c) const {
        Rigidbody* rb = c->attachedRigidbody();
        return rb && rb->proxy_ ? rb->proxy_->preVel : Vec3(0);
    }

    void gatherContacts() {
        struct Pending {
            bool trigger;
            std::vector<RawPoint> points;
        };
        // One pair of colliders can have points in several manifolds, so points are merged by
        // pair. order lists each pair once, so that it can be sorted while the map is used for
        // lookup.
        std::unordered_map<PairKey, Pending, PairKeyHash> now;
        std::vector<PairKey> order;
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const int np = m->getNumContacts();
            if (np == 0) continue;
            PhysicsProxy* A = proxyOf(m->getBody0());
            PhysicsProxy* B = proxyOf(m->getBody1());
            if (!A || !B) continue;
            for (int j = 0; j < np; ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                // Bullet keeps points that are near but not yet touching; counting them would
                // report an enter too early.
                if (pt.getDistance() > 0) continue;
                Collider* ca = colliderAt(A, pt.m_index0);
                Collider* cb = colliderAt(B, pt.m_index1);
                if (!ca || !cb || ca == cb) continue;
                // The proxies were paired by their combined layers, so the two actual colliders
                // are checked once more.
                if (!project().layersCollide(ca->object().layer(), cb->object().layer())) continue;
                bool aLo = ca->serial() < cb->serial();
                PairKey key{aLo ? ca : cb, aLo ? cb : ca};
                auto [it, fresh] = now.try_emplace(key);
                if (fresh) {
                    it->second.trigger = ca->isTrigger || cb->isTrigger || A->trigger || B->trigger;
                    order.push_back(key);
                }
                RawPoint rp;
                rp.onLo = aLo ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB();
                rp.onHi = aLo ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA();
                // Bullet's normal points from B toward A. When A is lo that is already from hi to
                // lo; otherwise it is turned round.
                rp.normal = aLo ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
                rp.separation = pt.getDistance();
                rp.impulse = pt.getAppliedImpulse();
                it->second.points.push_back(rp);
            }
        }
        std::sort(order.begin(), order.end(), [](const PairKey& a, const PairKey& b) {
            return std::make_pair(a.lo->serial(), a.hi->serial()) <
                   std::make_pair(b.lo->serial(), b.hi->serial());
        });
        std::vector<Event> exits;
        for (auto it = active.begin(); it != active.end();) {
            if (!now.count(it->first)) {
                exits.push_back(
                    {Event::Exit, it->second.trigger, false, it->second.lo, it->second.hi, {}, {}, {}});
                it = active.erase(it);
            } else {
                ++it;
            }
        }
        std::sort(exits.begin(), exits.end(), [](const Event& a, const Event& b) {
            // A collider may have been destroyed since the pair was stored, so an empty Ref sorts
            // as serial 0.
            Collider *al = a.lo.get(), *ah = a.hi.get(), *bl = b.lo.get(), *bh = b.hi.get();
            auto sa = std::make_pair(al ? al->serial() : 0, ah ? ah->serial() : 0);
            auto sb = std::make_pair(bl ? bl->serial() : 0, bh ? bh->serial() : 0);
            return sa < sb;
        });
        for (const PairKey& k : order) {
            Pending& pd = now[k];
            auto it = active.find(k);
            if (it != active.end() && it->second.trigger != pd.trigger) {
                // A collider turned into a trigger (or back) while touching: the old kind of contact ends.
                events.push_back({Event::Exit, it->second.trigger, false, k.lo, k.hi, {}, {}, {}});
                active.erase(it);
                it = active.end();
            }
            // A pair not yet in active enters, one already there stays. The points are moved out
            // of the map, as each pair is visited once.
            Event e{it == active.end() ? Event::Enter : Event::Stay,
                    pd.trigger,
                    false,
                    k.lo,
                    k.hi,
                    std::move(pd.points),
                    preVelocity(k.lo),
                    preVelocity(k.hi)};
            if (it == active.end()) active.emplace(k, ActivePair{k.lo, k.hi, pd.trigger});
            events.push_back(std::move(e));
        }
        // Put after the enters and stays of the step, so something passing from one trigger
        // straight into the next hears the new enter before the old exit.
        for (auto& e : exits) events.push_back(std::move(e));
    }

    static void forReceivers(Collider& c, const std::function<void(Component&)>& f) {
        SceneObject* objs[2] = {&c.object(), nullptr};
        if (Rigidbody* rb = c.attachedRigidbody())
            if (&rb->object() != objs[0]) objs[1] = &rb->object();
        for (SceneObject* o : objs) {
            if (!o || o->destroyed() || !o->activeInHierarchy()) continue;
            // Callbacks may add, remove or destroy components, so the loop runs over a copy made
            // of Refs, and each component is checked again just before its call.
            std::vector<Ref<Component>> comps;
            for (auto& comp : o->components()) comps.emplace_back(comp.get());
            for (auto& r : comps)
                if (Component* comp = r.get())
                    if (comp->isActiveAndEnabled() && !o->destroyed()) f(*comp);
        }
    }

    Collision makeCollision(const Event& e, bool forLo) const {
        // Describes the event as one side sees it; both colliders must still exist. If lo falls at
        // (0,-5,0) on a static hi, lo is given relative velocity (0,-5,0) and hi gets (0,5,0).
        // Normals point toward the receiving side, so the summed impulse is the push on that side.
        Collider* self = forLo ? e.lo.get() : e.hi.get();
        Collider* other = forLo ? e.hi.get() : e.lo.get();
        Collision col;
        col.collider = other;
        col.rigidbody = other->attachedRigidbody();
        col.object = col.rigidbody ? &col.rigidbody->object() : &other->object();
        col.relativeVelocity = forLo ? e.velLo - e.velHi : e.velHi - e.velLo;
        btVector3 impulse(0, 0, 0);
        for (const RawPoint& p : e.points) {
            btVector3 nrm = forLo ? p.normal : -p.normal;
            col.contacts.push_back({toVec(forLo ? p.onLo : p.onHi), toVec(nrm), p.separation, self, other});
            impulse += nrm * p.impulse;
        }
        col.impulse = toVec(impulse);
        return col;
    }

    void deliver(const Event& e) {
        Collider* lo = e.lo.get();
        Collider* hi = e.hi.get();
        if (!lo || !hi) return;
        // Indexed by the event's kind, so the names must stay in the order Enter, Stay, Exit.
        static const char* names[2][3] = {{"onCollisionEnter", "onCollisionStay", "onCollisionExit"},
                                          {"onTriggerEnter", "onTriggerStay", "onTriggerExit"}};
        const char* hook = names[e.trigger ? 1 : 0][e.kind];
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? lo : hi;
            // Held by Ref and checked again, because the callbacks of the first side may destroy
            // the second.
            Ref<Collider> otherRef = side == 0 ? e.hi : e.lo;
            if (!otherRef) return;
            // A side that left the world during this dispatch hears nothing more; the other side still
            // hears what the step found (a player's second volume entering a checkpoint its first one
            // has just hidden).
            if (!e.forced && !self->inWorld_) continue;
            if (e.trigger) {
                // The other collider is looked up for each component, since the one called before
                // may have destroyed it.
                forReceivers(*self, [&](Component& comp) {
                    Collider* other = otherRef.get();
                    if (!other) return;
                    engine.guarded(comp, hook, [&] {
                        if (e.kind == Event::Enter)
                            comp.onTriggerEnter(*other);
                        else if (e.kind == Event::Stay)
                            comp.onTriggerStay(*other);
                        else
                            comp.onTriggerExit(*other);
                    });
                });
            } else {
                Collision col = makeCollision(e, side == 0);
                forReceivers(*self, [&](Component& comp) {
                    engine.guarded(comp, hook, [&] {
                        if (e.kind == Event::Enter)
                            comp.onCollisionEnter(col);
                        else if (e.kind == Event::Stay)
                            comp.onCollisionStay(col);
                        else
                            comp.onCollisionExit(col);
                    });
                });
            }
            if (!e.lo || !e.hi) return;
        }
    }

    // --- the step
    bool syncShapes(PhysicsProxy* p, const Transform::Pose* pose = nullptr);
    void syncPlacement(PhysicsProxy& p, const Transform::Pose& pose);
    void syncSingle(PhysicsProxy* p);
    void sync();
    void writeBack();
};

// ---------------------------------------------------------------- sync

// Shape or layer changes made by code after the collider joined; false when a collider was taken off and
// put back (a single proxy is then gone). A single proxy's pose may come read already.
bool PhysicsWorld::Impl::syncShapes(PhysicsProxy* p, const Transform::Pose* pose) {
    // Nothing below changes the list before the loop returns.
    for (Collider* c : p->colliders) {
        // The scale comes from the pose already read when there is one; a body's colliders get
        // theirs from their own Transforms.
        keyOf(*c, pose ? pose->scale : c->transform().lossyScale(), key);
        bool triggerChanged = !p->compound && p->trigger != c->isTrigger;
        bool bodyTriggerChanged = p->compound && c->isTrigger;
        if (triggerChanged || bodyTriggerChanged || (key != c->key_ && !p->compound)) {
            // Trigger state decides between an object of its own and a place in the compound, so a
            // change needs a fresh attach. This alters the list being walked, hence the immediate
            // return; other colliders of a compound are then checked at the next step.
            detach(*c);
            attach(*c);
            return false;  // p may be gone
        }
        // Only a body's compound gets here with a changed key, as single colliders were rebuilt
        // above. The flush later in the sync makes the new shape and reads the layers again, which
        // is why the layer check can be an else.
        if (key != c->key_) {
            p->shapeDirty = true;
            bodiesDirty = true;
        } else if (c->layer_ != c->object().layer()) {
            refreshLayers(*p);
            // Makes Bullet forget the object's pairs and filter them anew with the changed masks.
            // Without it, pairs accepted or refused under the old layer would stay as they were.
            if (p->object) world.refreshBroadphaseProxy(p->object);
            if (p->trigger && !p->body) wakeForStep(*p);
        }
    }
    return true;
}

// A static collider or trigger follows its Transform.
void PhysicsWorld::Impl::syncPlacement(PhysicsProxy& p, const Transform::Pose& pose) {
    Collider& c = *p.colliders[0];
    if (pose.position == p.lastPos && pose.rotation == p.lastRot) return;
    p.lastPos = pose.position;
    p.lastRot = pose.rotation;
    const Vec3 scale = glm::abs(pose.scale);
    p.object->setWorldTransform(
        btTransform(toBt(pose.rotation), toBt(pose.position + pose.rotation * (c.center * scale))));
    if (p.body) return;  // a trigger on a body is awake: Bullet updates its bounds itself
    // Bullet leaves the bounds of sleeping objects alone here, so without this call rays and
    // contacts would go on finding the object at its old place.
    world.updateSingleAabb(p.object);
    if (p.trigger) wakeForStep(p);
}

// A collider with no body: nothing later in the sync moves it, so its pose is read once for both checks.
void PhysicsWorld::Impl::syncSingle(PhysicsProxy* p) {
    if (p->colliders.empty()) return;
    const Transform::Pose pose = p->colliders[0]->transform().worldPose();
    if (syncShapes(p, &pose)) syncPlacement(*p, pose);  // else rebuilt where its Transform stands
}

void PhysicsWorld::Impl::sync() {
    // Goes over a copy because attach erases the collider from unattached.
    for (Collider* c : std::vector<Collider*>(unattached))
        if (c->inWorld_ && c->object().activeInHierarchy() && !c->object().destroyed()) attach(*c);
    // Static geometry rarely changes: a slice of it is looked at each step, and what just joined every
    // step for a few; bodies and triggers every step.
    due.clear();
    syncPhase = (syncPhase + 1) % kStaticSlices;
    // With 20 statics and phase 3 this looks at places 3, 11 and 19. Fresh ones are left out here
    // because the next loop adds them, and none may be in the list twice: the first visit could
    // delete the proxy.
    for (size_t i = syncPhase; i < statics.size(); i += kStaticSlices)
        if (statics[i]->freshSteps == 0) due.push_back(statics[i]);
    for (PhysicsProxy* p : freshStatics) {
        --p->freshSteps;
        due.push_back(p);
    }
    // Must come before the visits below: a proxy at 0 is out of the list by then, and one above 0
    // is removed by destroyProxy if it is rebuilt.
    std::erase_if(freshStatics, [](const PhysicsProxy* p) { return p->freshSteps == 0; });
    for (PhysicsProxy* p : due) syncSingle(p);
    // A proxy rebuilt in the loop leaves the list and joins it again.
    moversNow.assign(movers.begin(), movers.end());
    for (PhysicsProxy* p : moversNow) {
        if (p->body)
            syncShapes(p);
        else
            syncSingle(p);
    }
    for (Rigidbody* rb : bodies) {
        PhysicsProxy& p = *rb->proxy_;
        // These three are fixed when the Bullet body is made, so a change in any of them means
        // building it again.
        if (p.kinematic != rb->isKinematic || p.mass != rb->mass || p.com != rb->centerOfMass)
            p.shapeDirty = true;
        if (p.shapeDirty) bodiesDirty = true;
    }
    // Has to run before the next loop, which writes to p.object; a rebuild replaces that object.
    flush();
    for (Rigidbody* rb : bodies) {
        PhysicsProxy& p = *rb->proxy_;
        auto* body = btRigidBody::upcast(p.object);
        applySettings(p);
        Transform& t = rb->transform();
        if (p.kinematic) {
            Vec3 pos = rb->hasMove_ ? rb->movePos_ : t.position();
            Quat rot = rb->hasMoveRot_ ? rb->moveRot_ : t.rotation();
            // The interpolation transform is left at the old pose on purpose: Bullet works out a
            // kinematic body's velocity from the difference between the two, and so pushes what it
            // touches.
            body->setWorldTransform(btTransform(toBt(rot), toBt(pos + rot * rb->centerOfMass)));
        } else {
            // A pose differing from the one last written means code has moved the object. Local
            // values are compared, so moving only a parent does not count as a move of the body.
            bool moved = t.localPosition != p.writtenPos || t.localRotation != p.writtenRot;
            if (rb->hasMove_ || rb->hasMoveRot_) {
                if (rb->hasMove_) t.setPosition(rb->movePos_);
                if (rb->hasMoveRot_) t.setRotation(rb->moveRot_);
                moved = true;
            }
            if (moved) {
                Quat rot = t.rotation();
                btTransform bt(toBt(rot), toBt(t.position() + rot * rb->centerOfMass));
                // Both transforms are set, so the jump is not taken for motion. The body is woken
                // because a sleeping one would neither react at the new place nor have its pose
                // written back.
                body->setWorldTransform(bt);
                body->setInterpolationWorldTransform(bt);
                body->activate(true);
                p.writtenPos = t.localPosition;
                p.writtenRot = t.localRotation;
            }
            // Bullet adds these to the body's total and clears that after its step. A sleeping
            // body would ignore them, so it is woken, but only when there is something to apply.
            if (rb->force_ != Vec3(0) || rb->torque_ != Vec3(0)) {
                body->applyCentralForce(toBt(rb->force_));
                body->applyTorque(toBt(rb->torque_));
                body->activate(true);
            }
        }
        // Cleared for kinematic bodies too, so forces given to one do not pile up and act when it
        // becomes dynamic.
        rb->force_ = rb->torque_ = Vec3(0);
        p.preVel = toVec(body->getLinearVelocity());
    }
    // After the bodies, so a trigger on a body that was just moved goes with it.
    for (PhysicsProxy* p : movers)
        if (p->body && !p->compound && !p->colliders.empty())
            syncPlacement(*p, p->colliders[0]->transform().worldPose());
}

void PhysicsWorld::Impl::writeBack() {
    for (Rigidbody* rb : bodies) {
        PhysicsProxy& p = *rb->proxy_;
        auto* body = btRigidBody::upcast(p.object);
        Transform& t = rb->transform();
        if (p.kinematic) {
            if (rb->hasMove_) t.setPosition(rb->movePos_);
            // Sleeping dynamic bodies are passed over below, as their pose has not changed. A
            // kinematic body's Transform is written only where a move was asked for, since
            // otherwise it was the source of the pose.
            if (rb->hasMoveRot_) t.setRotation(rb->moveRot_);
        } else if (body->isActive()) {
            const btTransform& bt = body->getWorldTransform();
            Quat rot = glm::normalize(toQuat(bt.getRotation()));
            // Undoes the shift to the centre of mass: an origin of (0,4.5,0) with centerOfMass
            // (0,-0.5,0) gives back (0,5,0).
            Vec3 pos = toVec(bt.getOrigin()) - rot * rb->centerOfMass;
            if (t.parent()) {
                t.setPosition(pos);
                t.setRotation(rot);
            } else {
                // Without a parent, local and world pose are the same, so the fields can be
                // written directly.
                t.localPosition = pos;
                t.localRotation = rot;
            }
        }
        // Read back from the Transform after writing, so that rounding on the way through a parent
        // does not look like a move by code at the next sync.
        p.writtenPos = t.localPosition;
        p.writtenRot = t.localRotation;
        rb->hasMove_ = rb->hasMoveRot_ = false;
    }
}

// ---------------------------------------------------------------- PhysicsWorld

namespace {
PhysicsWorld* g_world = nullptr;
}

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
    impl_->stepDt = engine.time().fixedDeltaTime;
    g_world = this;
}

PhysicsWorld::~PhysicsWorld() {
    // Components that outlive us must not point into freed proxies.
    for (auto* list : {&impl_->statics, &impl_->movers})
        for (PhysicsProxy* p : *list) {
            for (Collider* c : p->colliders) {
                c->proxy_ = nullptr;
                c->inWorld_ = false;
            }
            if (p->body) p->body->proxy_ = nullptr;
        }
    for (WheelCollider* w : impl_->wheels.list) w->inWorld_ = false;
    impl_.reset();
    // A world made later may have taken the place already, and then it has to stay.
    if (g_world == this) g_world = nullptr;
}

PhysicsWorld* PhysicsWorld::get() {
    // Returns null when there is no world or no engine, which the free query functions turn into
    // an empty result.
    if (!g_world || !Engine::exists()) return nullptr;
    return g_world;
}

PhysicsWorld& PhysicsWorld::require() { return Engine::current().requireSystem<PhysicsWorld>(); }

Vec3 PhysicsWorld::gravity() const { return toVec(impl_->world.getGravity()); }
void PhysicsWorld::setGravity(const Vec3& g) { impl_->world.setGravity(toBt(g)); }

std::vector<Collider*> PhysicsWorld::staticColliders() const {
    std::vector<Collider*> out;
    for (PhysicsProxy* p : impl_->statics)
        if (!p->colliders.empty()) out.push_back(p->colliders[0]);
    // The list is shuffled whenever a collider leaves, so it is sorted by serial to give callers a
    // steady order.
    std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->serial() < b->serial(); });
    return out;
}

int PhysicsWorld::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }
int PhysicsWorld::colliderObjectCount() const { return impl_->world.getNumCollisionObjects(); }

// The same sync as in a step: it looks at one slice of the older statics, not all of them, and
// hands waiting forces to Bullet, where they act in the next step.
void PhysicsWorld::syncNow() { impl_->sync(); }

void PhysicsWorld::physicsStep(float dt) {
    Impl& m = *impl_;
    if (dt != m.stepDt) {
        m.stepDt = dt;
        // The damping was worked out for the old step length; -1 matches no normal drag, so
        // applySettings writes it again during the sync.
        for (Rigidbody* rb : m.bodies) rb->proxy_->drag = -1;
    }
    m.sync();
    m.wheels.step(m.world, m.bodies, dt);
    // With 0 substeps Bullet takes one step of exactly dt and does not run its own time
    // accumulator.
    m.world.stepSimulation(dt, 0, dt);
    // After the simulation, since the woken triggers must be awake while Bullet looks for pairs.
    m.sleepWokenTriggers();
    m.writeBack();
    // Only queues events. Callbacks wait for dispatchContacts, so they never run in the middle of
    // a step.
    m.gatherContacts();
}

void PhysicsWorld::dispatchContacts() {
    Impl& m = *impl_;
    if (m.events.empty()) return;
    m.dispatching = true;
    // Goes by index and reads the size each time, because exits made by callbacks are appended and
    // must be delivered in this same pass. Growing the vector would also break iterators and
    // references.
    for (size_t i = 0; i < m.events.size(); ++i) {
        Event e = m.events[i];  // a copy: callbacks may append exits
        m.deliver(e);
    }
    m.events.clear();
    m.dispatching = false;
}

void PhysicsWorld::objectDestroyed(SceneObject& o) {
    // Colliders left the world in onDisable; drop anything still naming this object.
    for (auto it = impl_->active.begin(); it != impl_->active.end();) {
        Collider* lo = it->second.lo.get();
        Collider* hi = it->second.hi.get();
        // Sends no exits; it only forgets pairs that name the object or whose collider is already
        // gone.
        if (!lo || !hi || &lo->object() == &o || &hi->object() == &o)
            it = impl_->active.erase(it);
        else
            ++it;
    }
}

void PhysicsWorld::addCollider(Collider& c) {
    if (c.inWorld_) return;
    c.inWorld_ = true;
    impl_->attach(c);
}

void PhysicsWorld::removeCollider(Collider& c) {
    if (!c.inWorld_) return;
    // Before detach, so that exits delivered at once still find the collider attached to its body.
    impl_->endContacts(c);
    impl_->detach(c);
    c.inWorld_ = false;
}

void PhysicsWorld::addBody(Rigidbody& b) { impl_->addBody(b); }

void PhysicsWorld::removeBody(Rigidbody& b) { impl_->removeBody(b); }

void PhysicsWorld::wakeBody(Rigidbody& b) {
    if (b.proxy_ && b.proxy_->object) b.proxy_->object->activate(true);
}

// ---------------------------------------------------------------- queries

std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                LayerMask mask, QueryTriggers triggers) const {
    impl_->flush();
    float len = glm::length(direction);
    // The direction may have any length but zero, as it is divided by its length below. An
    // infinite distance becomes 100,000, since Bullet needs a finite end point.
    if (len <= 0) return std::nullopt;
    float dist = std::isfinite(maxDistance) ? maxDistance : 1e5f;
    if (dist <= 0) return std::nullopt;
    btVector3 from = toBt(origin), to = toBt(origin + direction / len * dist);
    bool hitTriggers =
        triggers == QueryTriggers::UseGlobal ? queriesHitTriggers : triggers == QueryTriggers::Collide;
    RayClosest cb(QueryFilter{mask.value, hitTriggers});
    rayTest(impl_->world, from, to, cb);
    if (!cb.collider) return std::nullopt;
    // Hit fractions run from 0 to 1 along the ray, so a fraction of 0.4 over a distance of 10 is a
    // hit at 4.
    return makeHit(cb.collider, from.lerp(to, cb.m_closestHitFraction), cb.normal,
                   cb.m_closestHitFraction * dist);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 LayerMask mask, QueryTriggers triggers) const {
    impl_->flush();
    std::vector<RaycastHit> out;
    float len = glm::length(direction);
    float dist = std::isfinite(maxDistance) ? maxDistance : 1e5f;
    if (len <= 0 || dist <= 0) return out;
    btVector3 from = toBt(origin), to = toBt(origin + direction / len * dist);
    bool hitTriggers =
        triggers == QueryTriggers::UseGlobal ? queriesHitTriggers : triggers == QueryTriggers::Collide;
    RayAll cb(QueryFilter{mask.value, hitTriggers});
    rayTest(impl_->world, from, to, cb);
    // Hits arrive in broadphase order. Equal fractions fall back on the serial, so the result is
    // the same each time.
    std::sort(cb.hits.begin(), cb.hits.end(), [](auto& a, auto& b) {
        return a.fraction != b.fraction ? a.fraction < b.fraction : a.c->serial() < b.c->serial();
    });
    for (auto& h : cb.hits) {
        // A shape such as a mesh may be hit several times by one ray. As the hits are sorted, the
        // one kept for a collider is its nearest.
        bool seen =
            std::any_of(out.begin(), out.end(), [&](const RaycastHit& o) { return o.collider == h.c; });
        if (!seen) out.push_back(makeHit(h.c, from.lerp(to, h.fraction), h.normal, h.fraction * dist));
    }
    return out;
}

std::optional<RaycastHit> PhysicsWorld::sphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                                   float maxDistance, LayerMask mask,
                                                   QueryTriggers triggers) const {
    impl_->flush();
    float len = glm::length(direction);
    float dist = std::isfinite(maxDistance) ? maxDistance : 1e5f;
    if (len <= 0 || dist <= 0 || radius <= 0) return std::nullopt;
    Vec3 dir = direction / len;
    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), toBt(origin));
    btTransform to(btQuaternion::getIdentity(), toBt(origin + dir * dist));
    bool hitTriggers =
        triggers == QueryTriggers::UseGlobal ? queriesHitTriggers : triggers == QueryTriggers::Collide;
    SweepClosest cb(QueryFilter{mask.value, hitTriggers});
    impl_->world.convexSweepTest(&sphere, from, to, cb);
    if (!cb.collider) return std::nullopt;
    // The distance is how far the sphere's centre travels before it touches, not the distance from
    // the origin to the contact point.
    return makeHit(cb.collider, cb.point, cb.normal, cb.m_closestHitFraction * dist);
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vec3& center, float radius, LayerMask mask,
                                                   QueryTriggers triggers) const {
    impl_->flush();
    std::vector<Collider*> out;
    if (radius < 0) return out;
    bool hitTriggers =
        triggers == QueryTriggers::UseGlobal ? queriesHitTriggers : triggers == QueryTriggers::Collide;
    QueryFilter filter{mask.value, hitTriggers};
    btVector3 c = toBt(center);
    btVector3 ext(radius, radius, radius);
    AabbCollect candidates;
    // First the broadphase gathers what touches the box around the sphere; the exact tests below
    // then drop those near the box's corners or on other layers.
    impl_->broadphase.aabbTest(c - ext, c + ext, candidates);
    const float r2 = radius * radius;
    std::unique_ptr<btSphereShape> probeShape;
    std::unique_ptr<btCollisionObject> probe;
    auto touches = [&](const btCollisionShape* shape, const btTransform& t, btCollisionObject* owner) {
        switch (shape->getShapeType()) {
            case BOX_SHAPE_PROXYTYPE: {
                auto* box = static_cast<const btBoxShape*>(shape);
                // Moves the sphere's centre into the box's space and clamps it to the box to get
                // the nearest point. With half sizes of 1, a centre at (3,0,0) gives (1,0,0), a
                // squared distance of 4, which a sphere of radius 2 just touches.
                btVector3 local = t.invXform(c);
                btVector3 half = box->getHalfExtentsWithMargin();
                btVector3 q(std::clamp(local.x(), -half.x(), half.x()),
                            std::clamp(local.y(), -half.y(), half.y()),
                            std::clamp(local.z(), -half.z(), half.z()));
                return (q - local).length2() <= r2;
            }
            case SPHERE_SHAPE_PROXYTYPE: {
                float rr = static_cast<const btSphereShape*>(shape)->getRadius() + radius;
                return (t.getOrigin() - c).length2() <= rr * rr;
            }
            case CAPSULE_SHAPE_PROXYTYPE: {
                auto* cap = static_cast<const btCapsuleShape*>(shape);
                btVector3 axis(0, 0, 0);
                // A capsule is every point within its radius of an inner segment. The half height
                // is that of the segment, without the round caps, so the sphere touches when its
                // centre is within both radii of the segment.
                axis[cap->getUpAxis()] = cap->getHalfHeight();
                float rr = cap->getRadius() + radius;
                return segmentDistanceSq(c, t * -axis, t * axis) <= rr * rr;
            }
            default: {
                // The probe sphere is built the first time a shape needs it and reused after that,
                // so a query that meets only boxes, spheres and capsules never makes one.
                if (!probe) {
                    probeShape = std::make_unique<btSphereShape>(radius);
                    probe = std::make_unique<btCollisionObject>();
                    probe->setCollisionShape(probeShape.get());
                    probe->setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
                }
                AnyContact any;
                impl_->world.contactPairTest(probe.get(), owner, any);
                return any.hit;
            }
        }
    };
    for (btCollisionObject* o : candidates.out) {
        PhysicsProxy* p = proxyOf(o);
        if (!filter.accepts(p)) continue;
        if (p->compound) {
            auto* compound = static_cast<btCompoundShape*>(p->shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                Collider* col = colliderAt(p, i);
                if (!filter.accepts(col)) continue;
                btTransform t = o->getWorldTransform() * compound->getChildTransform(i);
                const btCollisionShape* s = compound->getChildShape(i);
                if (s->getShapeType() == BOX_SHAPE_PROXYTYPE || s->getShapeType() == SPHERE_SHAPE_PROXYTYPE ||
                    s->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
                    if (touches(s, t, o)) out.push_back(col);
                } else {
                    // The contact test in touches works on a whole object and could not tell which
                    // child was met. A child of another shape is therefore judged by its bounding
                    // box, using the box point nearest to the centre.
                    btVector3 mn, mx;
                    s->getAabb(t, mn, mx);
                    btVector3 q = c;
                    q.setMax(mn);
                    q.setMin(mx);
                    if ((q - c).length2() <= r2) out.push_back(col);
                }
            }
        } else {
            Collider* col = p->colliders[0];
            if (filter.accepts(col) && touches(o->getCollisionShape(), o->getWorldTransform(), o))
                out.push_back(col);
        }
    }
    std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->serial() < b->serial(); });
    return out;
}

std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                  LayerMask mask, QueryTriggers triggers) {
    PhysicsWorld* w = PhysicsWorld::get();
    // With no world there is nothing to hit, so the answer is the same as for a miss.
    return w ? w->raycast(origin, direction, maxDistance, mask, triggers) : std::nullopt;
}

std::vector<Collider*> overlapSphere(const Vec3& center, float radius, LayerMask mask,
                                     QueryTriggers triggers) {
    PhysicsWorld* w = PhysicsWorld::get();
    return w ? w->overlapSphere(center, radius, mask, triggers) : std::vector<Collider*>{};
}

// ---------------------------------------------------------------- bounds

Bounds Collider::bounds() const {
    Bounds b;
    if (!proxy_ || !proxy_->object) return b;
    btVector3 mn, mx;
    if (proxy_->compound) {
        auto* compound = static_cast<btCompoundShape*>(proxy_->shape);
        // A collider that joined a body is still at -1 until the compound is built, and gets empty
        // bounds until then, as does one outside the world.
        if (child_ < 0 || child_ >= compound->getNumChildShapes()) return b;
        compound->getChildShape(child_)->getAabb(
            proxy_->object->getWorldTransform() * compound->getChildTransform(child_), mn, mx);
    } else {
        proxy_->object->getCollisionShape()->getAabb(proxy_->object->getWorldTransform(), mn, mx);
    }
    b.center = toVec((mn + mx) * 0.5f);
    // Extents are half sizes: corners (0,0,0) and (2,4,2) give centre (1,2,1) and extents (1,2,1).
    b.extents = toVec((mx - mn) * 0.5f);
    return b;
}

}  // namespace platform
