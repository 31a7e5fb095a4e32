// The wheel collider: its read-outs, and its step (ray-cast suspension and slip-based tyre forces applied to
// the body before each Bullet step).
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/core/project.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/wheel_collider.h"

namespace platform {

// ---------------------------------------------------------------- read-outs

float WheelFrictionCurve::evaluate(float slip) const {
    // The sign of the slip is dropped here and callers put the direction back. The floor under
    // extremumSlip keeps the division finite when it is set to 0. With the default curve a slip of
    // 0.5 gives t = 0.5 and a value of 0.5 * 1.5 = 0.75.
    float s = std::abs(slip);
    float es = std::max(extremumSlip, 1e-4f);
    float value;
    if (s <= es) {
        float t = s / es;
        value = extremumValue * t * (2 - t);  // rises steeply, levels off at the extremum
    } else if (s < asymptoteSlip) {
        // Reached only when asymptoteSlip lies above the extremum, so the divisor is positive. The
        // smoothstep joins both ends without a kink: at slip 2.5 on the default curve t is 0.5 and
        // the value 0.9.
        float t = (s - es) / (asymptoteSlip - es);
        t = t * t * (3 - 2 * t);
        value = extremumValue + (asymptoteValue - extremumValue) * t;
    } else {
        value = asymptoteValue;
    }
    // Callers divide by slip to get stiffness, so infinities and NaN arrive here; grip is never negative.
    float k = std::isfinite(stiffness) ? stiffness : (stiffness > 0 ? 1e6f : 0.0f);
    float out = value * std::clamp(k, 0.0f, 1e6f);
    return std::isfinite(out) && out > 0 ? out : 0.0f;
}

bool WheelCollider::getGroundHit(WheelHit& hit) const {
    // hit_.collider is a raw pointer and does not notice destruction, while ground_ empties. A set
    // pointer beside an empty ground_ therefore means the collider is gone, and hit is left
    // untouched.
    if (!grounded_ || (hit_.collider && !ground_)) return false;
    hit = hit_;
    return true;
}

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
    const Transform& t = transform();
    Quat rot = t.rotation();
    Vec3 up = rot * vec3::up;
    Vec3 mount = t.position() + rot * (center * glm::abs(t.lossyScale()));
    // hitDistance_ runs from the mount to the contact, so taking off the radius leaves the drop of
    // the wheel's centre: 0.6 with a radius of 0.4 puts it 0.2 below the mount.
    float drop = grounded_ ? std::max(0.0f, hitDistance_ - radius) : suspensionDistance;
    drop = std::min(drop, suspensionDistance);
    position = mount - up * drop;
    // Read from the right: spin about the wheel's own axle, then the object's rotation, then
    // steering about the world-space up. In another order the axle would swing round with the
    // spin.
    rotation = angleAxis(steerAngle, up) * rot * angleAxis(rotation_, vec3::right);
}

Bounds WheelCollider::wheelBounds() const {
    Vec3 p;
    Quat r;
    getWorldPose(p, r);
    return Bounds{p, Vec3(radius)};
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::Wheels::add(WheelCollider& w) {
    if (std::find(list.begin(), list.end(), &w) != list.end()) return;
    // The list stays sorted by serial, which this binary search relies on, so step visits wheels
    // in the same order however they were added.
    auto at = std::lower_bound(list.begin(), list.end(), &w,
                               [](auto* a, auto* b) { return a->serial() < b->serial(); });
    list.insert(at, &w);
}

void PhysicsWorld::Wheels::remove(WheelCollider& w) { std::erase(list, &w); }

namespace {

// Bullet's ray against a convex shape converges only to within centimetres on a big box (a city's ground),
// and a suspension turns that noise into hops and drift. A box hit is redone exactly, as a ray through the
// box's slabs in its own frame.
void exactBoxHit(RayClosest& ray, const btVector3& from, const btVector3& to) {
    auto* box = dynamic_cast<const BoxCollider*>(ray.collider);
    if (!box) return;
    const Transform& t = box->transform();
    const Quat rot = t.rotation();
    const Vec3 scale = glm::abs(t.lossyScale());
    const Vec3 half = glm::abs(box->size * scale) * 0.5f;
    const Vec3 centre = t.position() + rot * (box->center * scale);
    const Quat inv = glm::inverse(rot);
    const Vec3 p = inv * (toVec(from) - centre);
    const Vec3 d = inv * (toVec(to) - toVec(from));
    // Fractions along the ray, narrowed by one slab per axis. For p.y = 2, d.y = -3 and a half
    // height of 0.5, the y slab is entered at 0.5 and left at 0.83.
    float enter = 0, leave = 1;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this slab cannot be divided by its direction: it either misses the box
        // altogether or is not limited by this axis. On a miss Bullet's result stays as it was.
        if (std::abs(d[i]) < 1e-9f) {
            if (std::abs(p[i]) > half[i]) return;
            continue;
        }
        float a = (-half[i] - p[i]) / d[i], b = (half[i] - p[i]) / d[i];
        if (a > b) std::swap(a, b);
        if (a > enter) {
            enter = a;
            axis = i;
        }
        leave = std::min(leave, b);
        if (enter > leave) return;
    }
    if (axis < 0) return;  // the ray starts inside: Bullet's answer stands
    Vec3 n{0};
    // The normal of the face entered last points against the ray.
    n[axis] = d[axis] > 0 ? -1.0f : 1.0f;
    ray.m_closestHitFraction = enter;
    ray.normal = toBt(rot * n);
}

}  // namespace

// Works in two passes. The first casts the rays and counts the grounded wheels of each body; the
// second turns contacts into forces and needs the final count to split the body's mass, so the
// loops cannot be merged. Each entry in bodies must have a proxy, and dt must be above zero
// because the sideways force divides by it.
void PhysicsWorld::Wheels::step(btCollisionWorld& world, const std::vector<Rigidbody*>& bodies, float dt) {
    if (list.empty()) return;
    struct Contact {
        WheelCollider* w;
        btRigidBody* body;
        btVector3 mount, up, point, normal;
        float fraction;
        PhysicsProxy* ground;
        Collider* groundCollider;
        bool hit;
    };
    // Kept between calls to reuse its memory, and cleared first because it holds pointers from the
    // previous step.
    thread_local std::vector<Contact> contacts;
    contacts.clear();
    for (Rigidbody* rb : bodies) rb->proxy_->groundedWheels = 0;
    for (WheelCollider* w : list) {
        if (!w->isActiveAndEnabled() || !w->body_ || !w->body_->proxy_) continue;
        PhysicsProxy* bp = w->body_->proxy_;
        auto* body = btRigidBody::upcast(bp->object);
        if (!body || bp->kinematic) continue;
        if (!body->isActive()) {
            if (w->motorTorque == 0) continue;  // a parked car sleeps with its wheels as they were
            body->activate(true);
        }
        const Transform& t = w->transform();
        Quat rot = t.rotation();
        Vec3 scale = glm::abs(t.lossyScale());
        btVector3 mount = toBt(t.position() + rot * (w->center * scale));
        btVector3 up = toBt(rot * vec3::up);
        // The ray reaches the bottom of the tyre at full extension, 0.3 + 0.4 = 0.7 with the
        // defaults.
        float length = w->suspensionDistance + w->radius;
        btVector3 to = mount - up * length;
        RayClosest ray(QueryFilter{project().collisionMask(w->object().layer()), false, bp});
        rayTest(world, mount, to, ray);
        Contact c{w, body, mount, up, {}, {}, 1, nullptr, ray.collider, ray.collider != nullptr};
        if (c.hit) exactBoxHit(ray, mount, to);
        if (c.hit) {
            // Taken after exactBoxHit, so that the point uses the corrected fraction.
            c.point = mount.lerp(to, ray.m_closestHitFraction);
            c.normal = ray.normal.normalized();
            c.fraction = ray.m_closestHitFraction;
            c.ground = proxyOf(ray.m_collisionObject);
            ++bp->groundedWheels;
        }
        contacts.push_back(c);
    }
    constexpr int kSubsteps = 8;
    const float h = dt / kSubsteps;
    for (Contact& c : contacts) {
        WheelCollider& w = *c.w;
        const float r = std::max(w.radius, 0.01f);
        // Inertia of a solid disc, 1.6 for the default mass and radius. The floors keep the
        // divisions below finite for a tiny or massless wheel.
        const float inertia = std::max(0.5f * w.mass * r * r, 0.01f);
        float spin = w.spin_;
        if (!c.hit) {
            spin += w.motorTorque * dt / inertia;
            float db = w.brakeTorque * dt / inertia;
            // A brake can stop the wheel but not reverse it. With a brake torque of 160, dt 0.02
            // and inertia 1.6, db is 2: a spin of 5 drops to 3, and one of 1.5 becomes 0.
            spin = std::abs(spin) <= db ? 0.0f : spin - std::copysign(db, spin);
            w.spin_ = std::isfinite(spin) ? spin : 0.0f;
            w.grounded_ = false;
            w.compression_ = 0;
            w.hitDistance_ = w.suspensionDistance + w.radius;
            w.hit_ = WheelHit{};
            w.rotation_ = std::fmod(w.rotation_ + spin * dt * kRad2Deg, 360.0f);
            continue;
        }
        btRigidBody& body = *c.body;
        const float length = w.suspensionDistance + w.radius;
        const float dist = c.fraction * length;
        const float comp = length - dist;
        btVector3 rel = c.point - body.getCenterOfMassPosition();
        btVector3 v = body.getVelocityInLocalPoint(rel);
        btRigidBody* groundBody = c.ground ? btRigidBody::upcast(c.ground->object) : nullptr;
        // Slip is measured against the surface, so a wheel standing on a moving body sees only the
        // difference in speed.
        if (groundBody)
            v -= groundBody->getVelocityInLocalPoint(c.point - groundBody->getCenterOfMassPosition());
        // Positive while the body sinks towards the ground, so the damper adds load in compression
        // and takes it away in rebound.
        float compVel = -v.dot(c.up);
        float load = w.spring * comp + w.damper * compVel;
        // Past its travel the suspension meets a stop ten times as stiff. A compression of 0.35 on
        // the defaults gives 10500 from the spring and 15000 from the stop.
        if (comp > w.suspensionDistance) load += (comp - w.suspensionDistance) * w.spring * 10.0f;
        // The suspension only pushes; without this a fast rebound would pull the body down.
        load = std::max(0.0f, load);

        // Tyre axes on the ground plane.
        Quat steer = angleAxis(w.steerAngle, toVec(c.up));
        btVector3 fwd0 = toBt(steer * (w.transform().rotation() * vec3::forward));
        btVector3 fwd = fwd0 - c.normal * fwd0.dot(c.normal);
        // When the wheel points straight along the contact normal, nothing is left after the
        // projection to normalize.
        if (fwd.length2() < 1e-8f) fwd = fwd0;
        fwd.normalize();
        btVector3 side = c.normal.cross(fwd).normalized();
        const float vLong = v.dot(fwd);
        const float vLat = v.dot(side);
        // Each grounded wheel works out its stopping force alone, so each gets an equal share of
        // the mass; otherwise four wheels together would cancel the sliding four times over.
        const int share = std::max(1, c.w->body_->proxy_->groundedWheels);
        // The mass the body presents at the contact along d, counting how easily it turns about
        // its centre. A body that cannot move at all gets a huge mass.
        auto effectiveMass = [&](const btVector3& d) {
            btVector3 rxd = rel.cross(d);
            float k = body.getInvMass() + rxd.dot(body.getInvInertiaTensorWorld() * rxd);
            return k > 0 ? 1.0f / k / share : 1e9f;
        };
        const float meLong = effectiveMass(fwd);
        const float meLat = effectiveMass(side);
        const float maxGrip = w.gripLimit * load;

        // Sideways: the curve's grip, never more than stops the sliding this step.
        float fy = std::min(
            {w.sidewaysFriction.evaluate(std::abs(vLat)) * load, maxGrip, meLat * std::abs(vLat) / dt});
        fy = -std::copysign(fy, vLat);
        // Sideways grip is served first and forward gets the rest of the friction circle: of 5000
        // with 3000 used sideways, 4000 remain.
        const float budget = std::sqrt(std::max(0.0f, maxGrip * maxGrip - fy * fy));

        // Forward: the wheel's spin and the ground speed settle together over short substeps, so stiff curves
        // and big torques stay stable; a slip never overshoots through zero.
        float vl = vLong;
        float fsum = 0;
        // How much one newton changes the slip in a substep, by slowing the rim and speeding up
        // the body. Dividing the slip by it gives the force that brings the slip exactly to zero.
        const float couple = h * (r * r / inertia + 1.0f / meLong);
        for (int k = 0; k < kSubsteps; ++k) {
            spin += w.motorTorque * h / inertia;
            float s = spin * r - vl;
            float f =
                std::min({w.forwardFriction.evaluate(std::abs(s)) * load, budget, std::abs(s) / couple});
            f = std::copysign(f, s);
            spin -= f * r * h / inertia;
            // Only a local prediction; the body's real velocity changes when Bullet integrates the
            // force.
            vl += f * h / meLong;
            float db = w.brakeTorque * h / inertia;
            spin = std::abs(spin) <= db ? 0.0f : spin - std::copysign(db, spin);
            fsum += f;
        }
        // The mean force over the whole dt delivers the same impulse as the substeps did one by
        // one.
        const float fx = fsum / kSubsteps;

        btVector3 force = c.up * load + fwd * fx + side * fy;
        if (!std::isfinite(force.x()) || !std::isfinite(force.y()) || !std::isfinite(force.z()) ||
            !std::isfinite(spin)) {
            // A bad setting (NaN torque, zero mass) must not poison the body; the wheel just stops.
            spin = 0;
            force.setZero();
        }
        body.applyForce(force, rel);
        // A movable ground body takes the opposite force and is woken, as it would not respond
        // asleep.
        if (groundBody && !groundBody->isStaticOrKinematicObject()) {
            groundBody->applyForce(-force, c.point - groundBody->getCenterOfMassPosition());
            groundBody->activate(true);
        }
        w.spin_ = spin;
        w.grounded_ = true;
        // The read-out stops at the full travel even when the load above came from a deeper
        // compression.
        w.compression_ = std::min(comp, w.suspensionDistance);
        w.hitDistance_ = dist;
        w.hit_.point = toVec(c.point);
        w.hit_.normal = toVec(c.normal);
        w.hit_.forwardDir = toVec(fwd);
        w.hit_.sidewaysDir = toVec(side);
        w.hit_.force = load;
        w.hit_.forwardSlip = spin * r - vLong;
        w.hit_.sidewaysSlip = vLat;
        w.hit_.collider = c.groundCollider;
        w.ground_ = c.groundCollider;
        w.rotation_ = std::fmod(w.rotation_ + spin * dt * kRad2Deg, 360.0f);
    }
}

}  // namespace platform
