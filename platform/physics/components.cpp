// The physics components: shapes and body controls. The world does the simulation.
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_world.h"

namespace platform {

namespace {
// Raised before use, so the first collider gets 1 and a later one always a higher number.
uint64_t g_serial = 0;

// A triangle mesh shape that owns its triangles.
struct OwnedMeshShape final : btBvhTriangleMeshShape {
    // Bullet's mesh shape only points at its triangle data and does not delete it, so the data
    // must live as long as the shape.
    std::unique_ptr<btTriangleMesh> mesh;
    explicit OwnedMeshShape(btTriangleMesh* m) : btBvhTriangleMeshShape(m, true), mesh(m) {}
};

// Indices in `idx` count from this mesh's first vertex, so they shift by what the output already
// holds: with 24 vertices there, index 2 becomes 26.
void appendTransformed(const std::vector<Vec3>& v, const std::vector<int>& idx, const Mat4& m,
                       std::vector<Vec3>& vertices, std::vector<int>& indices) {
    int base = static_cast<int>(vertices.size());
    for (const Vec3& p : v) vertices.push_back(Vec3(m * Vec4(p, 1)));
    for (int i : idx) indices.push_back(base + i);
}
}  // namespace

// ---------------------------------------------------------------- Collider

Collider::Collider() : serial_(++g_serial) {}

// Joining needs a world, while leaving accepts that there is none any more.
void Collider::onEnable() { PhysicsWorld::require().addCollider(*this); }

void Collider::onDisable() {
    if (PhysicsWorld* w = PhysicsWorld::get()) w->removeCollider(*this);
}

// Overrides call this first and append their own fields. A field that makeShape reads but the key
// leaves out could change without the world noticing.
void Collider::shapeKey(std::vector<float>& out) const {
    out.insert(out.end(), {center.x, center.y, center.z, isTrigger ? 1.0f : 0.0f});
}

// Bullet takes half extents: size 2 at scale 3 gives 3. The floor keeps a flat box from having
// zero thickness.
btCollisionShape* BoxCollider::makeShape(const Vec3& scale) const {
    return new btBoxShape(toBt(glm::max(glm::abs(size) * scale * 0.5f, Vec3(1e-3f))));
}
void BoxCollider::shapeKey(std::vector<float>& out) const {
    Collider::shapeKey(out);
    out.insert(out.end(), {size.x, size.y, size.z});
}

btCollisionShape* SphereCollider::makeShape(const Vec3& scale) const {
    // A Bullet sphere cannot stretch, so the largest axis decides: radius 0.5 at scale (1, 2, 1)
    // gives 1.
    float s = std::max({scale.x, scale.y, scale.z});
    return new btSphereShape(std::max(radius * s, 1e-3f));
}
void SphereCollider::shapeKey(std::vector<float>& out) const {
    Collider::shapeKey(out);
    out.push_back(radius);
}

btCollisionShape* CapsuleCollider::makeShape(const Vec3& scale) const {
    int axis = std::clamp(direction, 0, 2);
    // The radius follows the larger of the two scales across the capsule's axis, the length the
    // scale along it.
    float across = axis == 0   ? std::max(scale.y, scale.z)
                   : axis == 1 ? std::max(scale.x, scale.z)
                               : std::max(scale.x, scale.y);
    float r = std::max(radius * across, 1e-3f);
    // `height` includes the round ends, but Bullet wants only the part between them: height 2 and
    // radius 0.5 at scale 1 leave 1. A height below the diameter leaves 0, a sphere.
    float cylinder = std::max(height * scale[axis] - 2 * r, 0.0f);
    if (axis == 0) return new btCapsuleShapeX(r, cylinder);
    if (axis == 2) return new btCapsuleShapeZ(r, cylinder);
    return new btCapsuleShape(r, cylinder);
}
void CapsuleCollider::shapeKey(std::vector<float>& out) const {
    Collider::shapeKey(out);
    out.insert(out.end(), {radius, height, static_cast<float>(direction)});
}

// ---------------------------------------------------------------- MeshCollider

MeshCollider::~MeshCollider() = default;

void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<int> indices) {
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    // Drops an incomplete last triangle: 8 indices become 6.
    indices_.resize(indices_.size() / 3 * 3);
    for (int& i : indices_) i = std::clamp(i, 0, std::max(0, static_cast<int>(vertices_.size()) - 1));
    // With None here, ensureMesh leaves the given triangles alone instead of replacing them with a
    // built-in shape's.
    shape = BuiltinShape::None;
    meshOf_ = BuiltinShape::None;
    // Part of the shape key, so new triangles change the key even when `shape` was None before.
    ++revision_;
}

// Fills the mutable mesh on first need, from const methods too, and again only when `shape` names
// another built-in shape. Whatever reads the triangles inside this class calls it first.
void MeshCollider::ensureMesh() const {
    if (shape == BuiltinShape::None || shape == meshOf_) return;
    builtinShapeMesh(shape, vertices_, indices_);
    meshOf_ = shape;
}

btCollisionShape* MeshCollider::makeShape(const Vec3& scale) const {
    ensureMesh();
    // A shape must be returned even without a triangle, so this gives a tiny box.
    if (indices_.size() < 3) return new btBoxShape(btVector3(1e-3f, 1e-3f, 1e-3f));
    if (attachedRigidbody()) {
        // Moving triangle soups collide poorly; a body gets the mesh's box.
        Vec3 mn(INFINITY), mx(-INFINITY);
        for (const Vec3& v : vertices_) {
            mn = glm::min(mn, v * scale);
            mx = glm::max(mx, v * scale);
        }
        return new btBoxShape(toBt(glm::max((mx - mn) * 0.5f, Vec3(1e-3f))));
    }
    // 32-bit indices and three-component vertices. The scale is baked into the vertices here, and
    // the final false skips the search for duplicate vertices.
    auto* mesh = new btTriangleMesh(true, false);
    for (size_t i = 0; i + 2 < indices_.size(); i += 3)
        mesh->addTriangle(toBt(vertices_[static_cast<size_t>(indices_[i])] * scale),
                          toBt(vertices_[static_cast<size_t>(indices_[i + 1])] * scale),
                          toBt(vertices_[static_cast<size_t>(indices_[i + 2])] * scale), false);
    return new OwnedMeshShape(mesh);
}

void MeshCollider::shapeKey(std::vector<float>& out) const {
    Collider::shapeKey(out);
    out.push_back(static_cast<float>(shape));
    out.push_back(static_cast<float>(revision_));
    // makeShape gives a box with a body and triangles without one, so gaining or losing the body
    // must change the key.
    out.push_back(attachedRigidbody() ? 1.0f : 0.0f);
}

void MeshCollider::appendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const {
    ensureMesh();
    appendTransformed(vertices_, indices_, transform().localToWorld() * glm::translate(Mat4(1), center),
                      vertices, indices);
}

// The simple shapes give their surface as a built-in mesh fitted to their size.
namespace {
// The matrix applies right to left: fit the unit mesh to `size`, shift it by the centre in local
// space, then place it in the world. Another order would scale the centre offset by the size as
// well.
void primitiveTriangles(const Collider& c, BuiltinShape shape, const Vec3& size, std::vector<Vec3>& vertices,
                        std::vector<int>& indices) {
    std::vector<Vec3> v;
    std::vector<int> idx;
    builtinShapeMesh(shape, v, idx);
    Mat4 m = c.transform().localToWorld() * glm::translate(Mat4(1), c.center) * glm::scale(Mat4(1), size);
    appendTransformed(v, idx, m, vertices, indices);
}
}  // namespace

// Covers the box, sphere and capsule. MeshCollider overrides it, and a type that matches no branch
// appends nothing.
void Collider::appendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const {
    if (auto* b = dynamic_cast<const BoxCollider*>(this)) {
        primitiveTriangles(*this, BuiltinShape::Cube, b->size, vertices, indices);
    } else if (auto* s = dynamic_cast<const SphereCollider*>(this)) {
        primitiveTriangles(*this, BuiltinShape::Sphere, Vec3(s->radius * 2), vertices, indices);
    } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(this)) {
        // The built-in capsule is 2 tall and 1 wide, hence half the height but the full diameter:
        // height 3 gives a y factor of 1.5.
        primitiveTriangles(*this, BuiltinShape::Capsule,
                           Vec3(cap->radius * 2, cap->height / 2, cap->radius * 2), vertices, indices);
    }
}

// ---------------------------------------------------------------- Rigidbody

namespace {
// Null until the body has a Bullet object. The methods below then fall back on pending values or
// the transform, or do nothing.
btRigidBody* bulletBody(PhysicsProxy* p) { return p ? btRigidBody::upcast(p->object) : nullptr; }
}  // namespace

void Rigidbody::onEnable() { PhysicsWorld::require().addBody(*this); }

void Rigidbody::onDisable() {
    if (PhysicsWorld* w = PhysicsWorld::get()) w->removeBody(*this);
}

Vec3 Rigidbody::velocity() const {
    if (auto* b = bulletBody(proxy_)) return toVec(b->getLinearVelocity());
    return pendingVelocity_;
}
// Before the Bullet object exists the value is kept as pending, and velocity() gives it back.
void Rigidbody::setVelocity(const Vec3& v) {
    if (auto* b = bulletBody(proxy_)) {
        b->setLinearVelocity(toBt(v) * b->getLinearFactor());  // frozen axes stay frozen
        // Bullet does not move a sleeping body, so a real velocity must wake it; a zero one lets
        // it sleep on.
        if (v != Vec3(0)) b->activate(true);
    } else {
        pendingVelocity_ = v;
    }
}
Vec3 Rigidbody::angularVelocity() const {
    if (auto* b = bulletBody(proxy_)) return toVec(b->getAngularVelocity());
    return pendingAngular_;
}
void Rigidbody::setAngularVelocity(const Vec3& w) {
    if (auto* b = bulletBody(proxy_)) {
        b->setAngularVelocity(toBt(w) * b->getAngularFactor());
        if (w != Vec3(0)) b->activate(true);
    } else {
        pendingAngular_ = w;
    }
}
Vec3 Rigidbody::worldCenterOfMass() const {
    if (auto* b = bulletBody(proxy_)) return toVec(b->getCenterOfMassPosition());
    return transform().position() + transform().rotation() * centerOfMass;
}
Vec3 Rigidbody::pointVelocity(const Vec3& p) const {
    // Bullet wants the point relative to the centre of mass, not in world space. The fallback adds
    // the spin's share: turning at (0, 1, 0), a point at offset (1, 0, 0) gains (0, 0, -1).
    if (auto* b = bulletBody(proxy_))
        return toVec(b->getVelocityInLocalPoint(toBt(p) - b->getCenterOfMassPosition()));
    return velocity() + glm::cross(angularVelocity(), p - worldCenterOfMass());
}
// Bullet's origin is the centre of mass, so the rotated offset comes off to get the object's
// position: origin (0, 3, 0) with centre (0, 1, 0), unrotated, gives (0, 2, 0).
Vec3 Rigidbody::position() const {
    if (auto* b = bulletBody(proxy_))
        return toVec(b->getWorldTransform().getOrigin()) - rotation() * centerOfMass;
    return transform().position();
}
Quat Rigidbody::rotation() const {
    if (auto* b = bulletBody(proxy_)) return glm::normalize(toQuat(b->getWorldTransform().getRotation()));
    return transform().rotation();
}

// Force and Acceleration add up in force_, while Impulse and VelocityChange alter the velocity at
// once. With mass 2, an impulse of 10 adds 5 to the velocity. The mass floor prevents a division
// by zero.
void Rigidbody::addForce(const Vec3& f, ForceMode mode) {
    if (isKinematic) return;
    float m = std::max(mass, 1e-4f);
    switch (mode) {
        case ForceMode::Force:
            force_ += f;
            break;
        case ForceMode::Acceleration:
            force_ += f * m;
            break;
        case ForceMode::Impulse:
            setVelocity(velocity() + f / m);
            break;
        case ForceMode::VelocityChange:
            setVelocity(velocity() + f);
            break;
    }
}
void Rigidbody::addRelativeForce(const Vec3& f, ForceMode mode) {
    addForce(transform().rotation() * f, mode);
}

// Acceleration and Impulse need the inertia that only the Bullet object knows, so without one they
// are dropped; the other two modes still take effect.
void Rigidbody::addTorque(const Vec3& t, ForceMode mode) {
    if (isKinematic) return;
    auto* b = bulletBody(proxy_);
    switch (mode) {
        case ForceMode::Force:
            torque_ += t;
            break;
        case ForceMode::Acceleration:
            // The torque that gives this angular acceleration whatever the body's inertia.
            if (b) torque_ += toVec(b->getInvInertiaTensorWorld().inverse() * toBt(t));
            break;
        case ForceMode::Impulse:
            if (b) {
                b->applyTorqueImpulse(toBt(t));
                b->activate(true);
            }
            break;
        case ForceMode::VelocityChange:
            setAngularVelocity(angularVelocity() + t);
            break;
    }
}
void Rigidbody::addRelativeTorque(const Vec3& t, ForceMode mode) {
    addTorque(transform().rotation() * t, mode);
}

// Splits the push into a force through the centre of mass and the torque of its arm about that
// centre.
void Rigidbody::addForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
    Vec3 arm = p - worldCenterOfMass();
    addForce(f, mode);
    Vec3 torque = glm::cross(arm, f);
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
        // An acceleration becomes a force by the mass before it turns the body: with mass 2, 3 at
        // a right-angled arm of 1 gives torque 6.
        addTorque(mode == ForceMode::Acceleration ? torque * std::max(mass, 1e-4f) : torque,
                  ForceMode::Force);
    } else if (auto* b = bulletBody(proxy_)) {
        // Likewise a velocity change becomes an impulse by the mass. Without a Bullet object only
        // the linear part above applies.
        btVector3 imp = toBt(mode == ForceMode::VelocityChange ? torque * std::max(mass, 1e-4f) : torque);
        b->applyTorqueImpulse(imp);
        b->activate(true);
    }
}

// Only records the target and wakes the body; the pose itself is not written here.
void Rigidbody::movePosition(const Vec3& p) {
    movePos_ = p;
    hasMove_ = true;
    if (auto* b = bulletBody(proxy_)) b->activate(true);
}
void Rigidbody::moveRotation(const Quat& r) {
    // Normalized because a quaternion of another length is not a pure rotation.
    moveRot_ = glm::normalize(r);
    hasMoveRot_ = true;
    if (auto* b = bulletBody(proxy_)) b->activate(true);
}

// A body without a Bullet object counts as awake.
bool Rigidbody::isSleeping() const {
    auto* b = bulletBody(proxy_);
    return b && b->getActivationState() == ISLAND_SLEEPING;
}
void Rigidbody::wakeUp() {
    if (auto* b = bulletBody(proxy_)) b->activate(true);
}
void Rigidbody::sleep() {
    auto* b = bulletBody(proxy_);
    if (!b || isKinematic) return;
    // Cleared first, so the body does not resume its old motion when something wakes it.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
}

// One bit an axis, set while it is free: bits 0 to 2 are position x, y, z and bits 3 to 5 rotation
// x, y, z. Bits are only ever cleared, so order and duplicates do not matter. FreezePositionY with
// FreezeRotation leaves 63 - 2 - 56 = 5, movement along x and z.
uint8_t Rigidbody::freeAxes() const {
    uint8_t free = 0x3F;
    for (RigidbodyConstraint c : constraints) {
        switch (c) {
            case RigidbodyConstraint::None:
                break;
            case RigidbodyConstraint::FreezePositionX:
                free &= ~1;
                break;
            case RigidbodyConstraint::FreezePositionY:
                free &= ~2;
                break;
            case RigidbodyConstraint::FreezePositionZ:
                free &= ~4;
                break;
            case RigidbodyConstraint::FreezeRotationX:
                free &= ~8;
                break;
            case RigidbodyConstraint::FreezeRotationY:
                free &= ~16;
                break;
            case RigidbodyConstraint::FreezeRotationZ:
                free &= ~32;
                break;
            case RigidbodyConstraint::FreezePosition:
                // 7 is 1 + 2 + 4, the three position bits; 56 below is 8 + 16 + 32, the rotation
                // bits.
                free &= ~7;
                break;
            case RigidbodyConstraint::FreezeRotation:
                free &= ~56;
                break;
            case RigidbodyConstraint::FreezeAll:
                free = 0;
                break;
        }
    }
    return free;
}

}  // namespace platform
