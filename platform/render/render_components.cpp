/*
 * Holds the behaviour behind the render components: parsing materials, camera matrices and culling
 * tests, lights and fog, mesh and skin data, particles and ground marks. Camera derives its
 * matrices from its transform, and the viewport, screen and ray conversions go through them. A
 * MeshRenderer picks its mesh and material by precedence, and setSkin prepares the joint order
 * that bounds and appendSkinPalette later rely on. RenderSettings is a single global state,
 * written through RenderSettingsComponent and read by the fog and distance tests.
 */
#include "platform/render/render_components.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/bounded_json.h"
#include "platform/core/engine.h"
#include "platform/render/render_system.h"

namespace platform {

// ---------------------------------------------------------------- materials

void Material::describe(RecordBuilder<Material>& b) {
    b.field("color", &Material::color)
        .field("texture", &Material::texture)
        .field("offset", &Material::textureOffset)
        .field("scale", &Material::textureScale);
}

// Bad JSON and a bad field value are thrown as different types; both leave here as AssetError with
// the source in front, so callers have one type to catch.
std::shared_ptr<Material> Material::parse(const std::string& text, const std::string& source) {
    Json j;
    try {
        j = parseBoundedJson(text);
    } catch (const JsonError& e) {
        throw AssetError(source + ": " + e.what());
    }
    auto m = std::make_shared<Material>();
    try {
        Codec<Material>::load(*m, j, ResolveContext());
    } catch (const FieldError& e) {
        throw AssetError(source + ": " + e.what());
    }
    return m;
}

// ---------------------------------------------------------------- view volumes

Frustum frustumFromMatrix(const Mat4& m) {
    // glm stores columns first, so row i is gathered from element i of each column.
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    // A point is in view when -w <= x <= w, and likewise for y and z. Each bound becomes one
    // plane: row 3 plus row 0 gives x + w >= 0, the left side. The normals therefore point into
    // the volume.
    Frustum f = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                 row(3) - row(1), row(3) + row(2), row(3) - row(2)};
    for (Vec4& p : f) {
        float len = glm::length(Vec3(p));
        // Dividing all four parts by the normal's length makes the plane equation yield a
        // distance. A zero normal is left as it is, since dividing would produce NaN.
        if (len > 0) p /= len;
    }
    return f;
}

// reach is how far the box extends towards the plane's inner side. With normal (1,0,0), offset 0,
// centre x = -2 and extent 1, the sum is -2 + 0 + 1 = -1, so the box lies wholly outside. The test
// errs towards true: a box near a corner of the volume can pass every plane without being in view.
bool frustumIntersects(const Frustum& f, const Bounds& b) {
    for (const Vec4& p : f) {
        Vec3 n(p);
        float reach = glm::dot(b.extents, glm::abs(n));
        if (glm::dot(n, b.center) + p.w + reach < 0) return false;
    }
    return true;
}

Bounds transformBounds(const Bounds& local, const Mat4& m) {
    // The box of a transformed box: the centre moves, the extents go through the absolute matrix.
    Vec3 c = Vec3(m * Vec4(local.center, 1));
    Vec3 e(0);
    // A quarter turn about y takes extents (1,2,3) to (3,2,1). At 45 degrees a unit cube's x
    // extent grows from 0.5 to about 0.71, so the result encloses the turned box but is not the
    // tightest fit.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) e[i] += std::abs(m[j][i]) * local.extents[j];
    return {c, e};
}

// ---------------------------------------------------------------- cameras

void Camera::describe(TypeBuilder<Camera>& b) {
    defineEnum<CameraClear>({{"Color", 0}, {"Depth", 1}, {"Nothing", 2}, {"Sky", 3}});
    b.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("depth", &Camera::depth)
        .field("aspect", &Camera::aspect)
        .field("clearFlags", &Camera::clearFlags)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("targetTexture", &Camera::targetTexture)
        .field("targetWidth", &Camera::targetWidth)
        .field("targetHeight", &Camera::targetHeight)
        .field("rect", &Camera::rect)
        .field("cullingMask", &Camera::cullingMask);
}

// Whoever makes a camera or a renderer gets the visibility pass with it, headless too.
void Camera::awake() { Engine::current().requireSystem<RenderSystem>(); }
void MeshRenderer::awake() { Engine::current().requireSystem<RenderSystem>(); }

// Returns the first match in the order of all(), or null when no enabled camera carries the tag.
Camera* Camera::main() {
    for (Camera* c : all())
        if (c->isActiveAndEnabled() && c->object().compareTag("MainCamera") && !c->object().destroyed())
            return c;
    return nullptr;
}

std::vector<Camera*> Camera::allEnabled() {
    std::vector<Camera*> out;
    for (Camera* c : all())
        if (c->isActiveAndEnabled() && !c->object().destroyed()) out.push_back(c);
    // Lower depth comes first, and the stable sort keeps cameras of equal depth in the order all()
    // gave them.
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

// rect.z is the share of the full width. Adding 0.5 rounds to the nearest pixel: half of 1279 is
// 639.5 and becomes 640. The floor of 1 keeps effectiveAspect from dividing by zero.
int Camera::pixelWidth() const {
    int full = !targetTexture.empty() ? targetWidth
               : Engine::exists()     ? Engine::current().device().screenWidth()
                                      : 1;
    return std::max(1, static_cast<int>(static_cast<float>(full) * rect.z + 0.5f));
}

int Camera::pixelHeight() const {
    int full = !targetTexture.empty() ? targetHeight
               : Engine::exists()     ? Engine::current().device().screenHeight()
                                      : 1;
    return std::max(1, static_cast<int>(static_cast<float>(full) * rect.w + 0.5f));
}

float Camera::effectiveAspect() const {
    if (aspect > 0) return aspect;
    return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

Mat4 Camera::viewMatrix() const {
    // Only position and rotation enter the matrix, so scale on the camera object does not stretch
    // the view.
    const Transform& t = transform();
    Mat4 world = glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation());
    // Our forward is +z; the clip-space convention looks down -z.
    return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(world);
}

Mat4 Camera::projectionMatrix(float a) const {
    // The limits keep near above zero and far beyond near, or the projection would divide by zero:
    // nearClip 0.3 with farClip 0 gives a far plane at 0.301. orthographicSize is half the height,
    // so size 5 at aspect 2 shows 20 by 10 units.
    float nearZ = std::max(nearClip, 1e-4f);
    float farZ = std::max(farClip, nearZ + 1e-3f);
    if (orthographic)
        return glm::ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize,
                          nearZ, farZ);
    return glm::perspective(std::clamp(fieldOfView, 0.01f, 179.0f) * kDeg2Rad, a, nearZ, farZ);
}

bool Camera::canSee(const Bounds& worldBounds) const { return frustumIntersects(frustum(), worldBounds); }

Vec3 Camera::worldToViewportPoint(const Vec3& world) const {
    Vec4 clip = viewProjection() * Vec4(world, 1);
    // w is zero for a point in the eye's own plane under perspective, so a tiny value stands in to
    // keep the division finite.
    float w = std::abs(clip.w) > 1e-9f ? clip.w : 1e-9f;
    Vec3 ndc = Vec3(clip) / w;
    // z is the distance along forward in world units, not clip depth. Under perspective a point
    // behind the camera still gets an x and y, mirrored, so callers need z > 0 before using them.
    float z = glm::dot(world - transform().position(), transform().forward());
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, z};
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
    Vec3 v = worldToViewportPoint(world);
    // Dividing by the rect's share recovers the full target size. With rect.x and rect.z both 0.5
    // and 960 pixels across, fullW is 1920, and viewport x 0.5 lands at (0.5 + 0.25) * 1920 =
    // 1440.
    float fullW = static_cast<float>(pixelWidth()) / rect.z,
          fullH = static_cast<float>(pixelHeight()) / rect.w;
    return {(rect.x + v.x * rect.z) * fullW, (rect.y + v.y * rect.w) * fullH, v.z};
}

Vec3 Camera::screenToWorldPoint(const Vec3& p) const {
    Ray r = screenPointToRay({p.x, p.y});
    // The ray starts on the near plane; walk to the asked distance along forward.
    float along = glm::dot(r.direction, transform().forward());
    float start = glm::dot(r.origin - transform().position(), transform().forward());
    // p.z is measured along forward, while the ray may lean away from it, so the remaining depth
    // is divided by the lean. With start 0.3, p.z 10.3 and along 0.5, the walk is 20 units.
    return r.origin + r.direction * ((p.z - start) / std::max(along, 1e-6f));
}

Ray Camera::screenPointToRay(const Vec2& pixel) const {
    float fullW = static_cast<float>(pixelWidth()) / rect.z,
          fullH = static_cast<float>(pixelHeight()) / rect.w;
    // Undoes worldToScreenPoint: with the same rect and a full width of 1920, pixel 1440 gives
    // (0.75 - 0.5) / 0.5 = 0.5, the middle of the viewport.
    float vx = (pixel.x / fullW - rect.x) / rect.z, vy = (pixel.y / fullH - rect.y) / rect.w;
    Mat4 inv = glm::inverse(viewProjection());
    // The same pixel is unprojected at clip depth -1 and 1, the near and far planes. Both results
    // need the divide by w before their difference gives a direction.
    Vec4 a = inv * Vec4(vx * 2 - 1, vy * 2 - 1, -1, 1), b = inv * Vec4(vx * 2 - 1, vy * 2 - 1, 1, 1);
    Vec3 nearP = Vec3(a) / a.w, farP = Vec3(b) / b.w;
    return {nearP, glm::normalize(farP - nearP)};
}

// ---------------------------------------------------------------- light and settings

void Light::describe(TypeBuilder<Light>& b) {
    defineEnum<LightKind>({{"Directional", 0}, {"Point", 1}});
    b.field("kind", &Light::kind)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .field("shadows", &Light::shadows);
}

Light* Light::sun() {
    for (Light* l : all())
        if (l->kind == LightKind::Directional && l->isActiveAndEnabled() && !l->object().destroyed())
            return l;
    return nullptr;
}

// Climbs from 0 towards 1 without reaching it for ordinary intensities: 2 gives 1 - 1/e, about
// 0.63. Zero and negative intensities give 0.
float Light::glowOpacity() const { return intensity > 0 ? 1 - std::exp(-intensity / 2) : 0.0f; }

Color RenderSettings::ambientLight;
bool RenderSettings::fog;
FogMode RenderSettings::fogMode;
Color RenderSettings::fogColor;
float RenderSettings::fogDensity;
float RenderSettings::fogStartDistance;
float RenderSettings::fogEndDistance;
Color RenderSettings::skyColor;
Color RenderSettings::skyHorizonColor;

// The static members are defined without values, so the defaults live here alone; a new setting
// needs a line here to be restored with the others.
void RenderSettings::reset() {
    ambientLight = {0.35f, 0.37f, 0.42f, 1};
    fog = false;
    fogMode = FogMode::Linear;
    fogColor = {0.5f, 0.5f, 0.5f, 1};
    fogDensity = 0.01f;
    fogStartDistance = 0;
    fogEndDistance = 300;
    skyColor = {0.25f, 0.5f, 0.9f, 1};
    skyHorizonColor = {0.72f, 0.82f, 0.93f, 1};
}

// distance runs to the near side of the sphere around the box and is 0 with the eye inside, which
// rules out the size test. At radius 0.05 and pixelsPerUnit 1000 the object is skipped beyond 100
// units, since 2 * 0.05 * 1000 = 100. A pixelsPerUnit of zero or less turns that test off.
bool tooFarToSee(const Bounds& b, const Vec3& eye, float pixelsPerUnit) {
    const float radius = glm::length(b.extents);
    const float distance = std::max(glm::length(b.center - eye) - radius, 0.0f);
    // Wholly inside linear fog's far wall: drawn, it would be the fog colour.
    if (RenderSettings::fog && RenderSettings::fogMode == FogMode::Linear &&
        distance > RenderSettings::fogEndDistance)
        return true;
    // Smaller than a pixel across.
    return pixelsPerUnit > 0 && distance > 0 && 2 * radius * pixelsPerUnit < distance;
}

void RenderSettingsComponent::describe(TypeBuilder<RenderSettingsComponent>& b) {
    defineEnum<FogMode>({{"Linear", 0}, {"Exponential", 1}, {"ExponentialSquared", 2}});
    using C = RenderSettingsComponent;
    // Binds one name twice, as a property of the component and as a static field, both on the same
    // global. Components therefore share their values, and the last write wins. The pointer is
    // captured by value because the accessors outlive this call.
    auto both = [&b]<class V>(const char* name, V* variable) {
        b.template property<V>(
            name, [variable](const C&) { return *variable; }, [variable](C&, V v) { *variable = v; });
        b.staticField(name, variable);
    };
    both("ambientLight", &RenderSettings::ambientLight);
    both("fog", &RenderSettings::fog);
    both("fogMode", &RenderSettings::fogMode);
    both("skyColor", &RenderSettings::skyColor);
    both("skyHorizonColor", &RenderSettings::skyHorizonColor);
    both("fogColor", &RenderSettings::fogColor);
    both("fogDensity", &RenderSettings::fogDensity);
    both("fogStartDistance", &RenderSettings::fogStartDistance);
    both("fogEndDistance", &RenderSettings::fogEndDistance);
}

float RenderSettings::fogFactor(float d) {
    if (!fog) return 1;
    switch (fogMode) {
        case FogMode::Linear: {
            // With start and end equal, the minimum span avoids a division by zero and turns the
            // fog into a near step at the end distance.
            float span = std::max(fogEndDistance - fogStartDistance, 1e-4f);
            return std::clamp((fogEndDistance - d) / span, 0.0f, 1.0f);
        }
        case FogMode::Exponential:
            return std::exp(-fogDensity * d);
        case FogMode::ExponentialSquared:
            return std::exp(-(fogDensity * d) * (fogDensity * d));
    }
    return 1;
}

// ---------------------------------------------------------------- mesh renderers

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& b) {
    defineEnum<Shape>({{"None", 0},
                       {"Cube", 1},
                       {"Sphere", 2},
                       {"Capsule", 3},
                       {"Cylinder", 4},
                       {"Plane", 5},
                       {"Quad", 6}});
    b.field("shape", &MeshRenderer::shape)
        .field("mesh", &MeshRenderer::mesh)
        .property<AssetRef<Material>>(
            "material", [](const MeshRenderer& r) { return r.sharedMaterial(); },
            [](MeshRenderer& r, AssetRef<Material> m) { r.setSharedMaterial(std::move(m)); })
        .property<Color>(
            "color", [](const MeshRenderer& r) { return r.color(); },
            [](MeshRenderer& r, Color c) { r.setColor(c); })
        .property<Vec2>(
            "textureOffset", [](const MeshRenderer& r) { return r.textureOffset(); },
            [](MeshRenderer& r, Vec2 o) { r.setTextureOffset(o); })
        .property<bool>(
            "isVisible", [](const MeshRenderer& r) { return r.isVisible(); }, [](MeshRenderer&, bool) {});
}

// Mesh data set by code wins over the mesh asset, which wins over the built-in shape.
std::shared_ptr<const MeshData> MeshRenderer::meshData() const {
    if (custom_) return custom_;
    if (mesh) return mesh->data;
    return builtinMesh(shape);
}

void MeshRenderer::setSharedMaterial(AssetRef<Material> m) {
    shared_ = std::move(m);
    // Dropping the private copy makes the new shared material show. Changes made through
    // material() are lost, and references it returned are no longer valid.
    instance_.reset();
}

// The first call copies the shared material, so edits stay with this renderer. From then on,
// changes to the shared material no longer reach it.
Material& MeshRenderer::material() {
    if (!instance_) instance_ = shared_ ? std::make_unique<Material>(*shared_) : std::make_unique<Material>();
    return *instance_;
}

// For reading: unlike material(), it makes no private copy, so a renderer that is only drawn goes
// on following its shared material.
const Material& MeshRenderer::effectiveMaterial() const {
    static const Material plain;
    if (instance_) return *instance_;
    if (shared_) return *shared_;
    return plain;
}

Bounds MeshRenderer::bounds() const {
    auto data = meshData();
    if (!data) return {transform().position(), Vec3(0)};
    if (skinned()) {
        // setSkin sorted skinOrder_ by depth, so its first entry is a joint nearest the root. If
        // that joint is gone, the box falls back to the renderer's own transform below.
        if (Transform* top = skin_.joints[static_cast<size_t>(skinOrder_[0])].get()) {
            // The bind-pose box carried by the skeleton's top joint, with room for limbs that swing out.
            Bounds b = transformBounds(
                data->bounds, top->localToWorld() * skin_.inverseBind[static_cast<size_t>(skinOrder_[0])]);
            b.extents *= 1.3f;
            return b;
        }
    }
    return transformBounds(data->bounds, transform().localToWorld());
}

// Works out each joint's parent within the skin and an order with parents before children. For
// joints Head, Hips, Spine at depths 4, 2, 3 the order is 1, 2, 0. Both are fixed here, so moving
// a joint to another parent calls for setting the skin again.
void MeshRenderer::setSkin(Skin skin) {
    skin_ = std::move(skin);
    // Joints without an inverse bind matrix get the identity, and surplus matrices are cut, so one
    // index serves both lists.
    skin_.inverseBind.resize(skin_.joints.size(), Mat4(1));
    const size_t n = skin_.joints.size();
    skinParents_.assign(n, -1);
    std::vector<int> depth(n, 0);
    for (size_t j = 0; j < n; ++j) {
        Transform* t = skin_.joints[j].get();
        if (!t) continue;
        for (size_t k = 0; k < n; ++k)
            if (skin_.joints[k].get() == t->parent()) skinParents_[j] = static_cast<int>(k);
        for (Transform* a = t->parent(); a; a = a->parent()) ++depth[j];
    }
    skinOrder_.resize(n);
    for (size_t j = 0; j < n; ++j) skinOrder_[j] = static_cast<int>(j);
    std::stable_sort(skinOrder_.begin(), skinOrder_.end(), [&](int a, int b) {
        return depth[static_cast<size_t>(a)] < depth[static_cast<size_t>(b)];
    });
}

// Appends one matrix per joint, in the skin's own joint order, and leaves what out already holds
// untouched.
void MeshRenderer::appendSkinPalette(std::vector<Mat4>& out) const {
    const size_t n = skin_.joints.size(), base = out.size();
    out.resize(base + n);
    // Taken after the resize, which may move the vector's storage.
    Mat4* world = out.data() + base;
    const Mat4 toLocal = glm::inverse(transform().localToWorld());
    for (int j : skinOrder_) {
        const size_t k = static_cast<size_t>(j);
        Transform* t = skin_.joints[k].get();
        if (!t) {
            world[k] = glm::inverse(skin_.inverseBind[k]);
            continue;
        }
        const Mat4 local = glm::translate(Mat4(1), t->localPosition) * glm::mat4_cast(t->localRotation) *
                           glm::scale(Mat4(1), t->localScale);
        const int p = skinParents_[k];
        // A joint whose parent is also a joint reuses the parent's finished matrix; skinOrder_
        // guarantees it is ready. Others, including those with a plain node in between, take the
        // full walk through localToWorld.
        world[k] = p >= 0 ? world[static_cast<size_t>(p)] * local : t->localToWorld();
    }
    // World matrices first (children read their parent's), then into palette form.
    for (size_t k = 0; k < n; ++k) world[k] = toLocal * world[k] * skin_.inverseBind[k];
}

// ---------------------------------------------------------------- particles

void ParticleEffect::describe(TypeBuilder<ParticleEffect>& b) {
    b.field("playOnAwake", &ParticleEffect::playOnAwake)
        .field("loop", &ParticleEffect::loop)
        .field("duration", &ParticleEffect::duration)
        .field("rate", &ParticleEffect::rate)
        .field("lifetime", &ParticleEffect::lifetime)
        .field("speed", &ParticleEffect::speed)
        .field("spread", &ParticleEffect::spread)
        .field("size", &ParticleEffect::size)
        .field("gravity", &ParticleEffect::gravity)
        .field("color", &ParticleEffect::color)
        .field("endColor", &ParticleEffect::endColor)
        .field("maxParticles", &ParticleEffect::maxParticles)
        .property<bool>(
            "isPlaying", [](const ParticleEffect& p) { return p.isPlaying(); }, [](ParticleEffect&, bool) {})
        .action("Play", &ParticleEffect::Play)
        .action("Stop", &ParticleEffect::Stop)
        .action("Clear", &ParticleEffect::Clear);
}

void ParticleEffect::awake() {
    if (playOnAwake) Play();
}

void ParticleEffect::update() {
    if (Engine::exists()) simulate(Engine::current().time().deltaTime);
}

void ParticleEffect::onDisable() { Clear(); }

// Restarts the duration but keeps particles that are still alive.
void ParticleEffect::Play() {
    playing_ = true;
    emitClock_ = 0;
}

// Ends emission only: simulate goes on moving and ageing the living particles until their lifetime
// runs out.
void ParticleEffect::Stop() { playing_ = false; }

void ParticleEffect::Clear() {
    particles_.clear();
    emitted_ = 0;
}

void ParticleEffect::simulate(float dt) {
    if (dt <= 0) return;
    const float life = std::max(lifetime, 1e-3f);
    // Existing particles move before new ones are added, because new ones get their part of this
    // frame at birth and would otherwise be moved twice.
    std::erase_if(particles_, [&](Particle& p) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        return p.age >= life;
    });
    if (!playing_) return;
    // The fraction left over carries into the next frame. At rate 30 and dt 0.05 the first frame
    // owes 1.5 and emits one; the next owes 2 and emits two.
    emitted_ += std::max(rate, 0.0f) * dt;
    const Vec3 origin = transform().position();
    const Quat rot = transform().rotation();
    const float cone = std::clamp(spread, 0.0f, 180.0f) * kDeg2Rad;
    while (emitted_ >= 1) {
        emitted_ -= 1;
        // A particle due while the list is full is dropped, not saved up, so no burst follows when
        // room appears.
        if (static_cast<int>(particles_.size()) >= maxParticles) continue;
        float theta = 0, phi = 0;
        if (Engine::exists()) {
            // The square root evens out the density over a narrow cone: a quarter of the particles
            // fall within half the angle, which covers a quarter of the area. Without an engine
            // both angles stay 0 and particles go straight along forward.
            theta = cone * std::sqrt(Engine::current().random().value());
            phi = 2 * kPi * Engine::current().random().value();
        }
        Vec3 dir{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
        // Spread over the frame: this one left `emitted_ / rate` seconds ago, so bursts do not clump.
        float age = std::min(emitted_ / std::max(rate, 1e-3f), dt);
        Vec3 v = rot * dir * speed;
        particles_.push_back({origin + v * age, v, age});
    }
    emitClock_ += dt;
    if (!loop && emitClock_ >= duration) playing_ = false;
}

// ---------------------------------------------------------------- ground marks

void GroundMarks::describe(TypeBuilder<GroundMarks>& b) {
    b.field("capacity", &GroundMarks::capacity)
        .property<int>(
            "count", [](const GroundMarks& m) { return static_cast<int>(m.quads().size()); },
            [](GroundMarks&, int) {})
        .action("Clear", &GroundMarks::Clear);
}

void GroundMarks::add(const Vec3& from, const Vec3& to, const Vec3& normal, float width, const Color& color) {
    const Vec3 along = to - from;
    Vec3 side = glm::cross(normal, along);
    // The length is zero when the two points coincide or the segment runs along the normal; no
    // sideways direction exists then, so no mark is added.
    const float len = glm::length(side);
    if (len < 1e-6f || capacity <= 0) return;
    // side becomes half the width: a 0.2 wide mark along z on flat ground reaches 0.1 to each side
    // in x.
    side *= width * 0.5f / len;
    Quad q{{from - side, from + side, to + side, to - side}, color};
    const size_t cap = static_cast<size_t>(capacity);
    if (quads_.size() < cap) {
        // Reserving the whole capacity at once spares the list repeated reallocation as marks
        // arrive.
        if (quads_.capacity() < cap) quads_.reserve(cap);
        quads_.push_back(q);
        return;
    }
    // Once full, the list is a ring and next_ points at the oldest mark. With three places, the
    // fourth mark replaces index 0 and next_ moves to 1.
    quads_[next_ % quads_.size()] = q;
    next_ = (next_ + 1) % quads_.size();
}

void GroundMarks::Clear() {
    quads_.clear();
    next_ = 0;
}

// Fades the oldest eighth of a full ring, so marks do not vanish abruptly when replaced. With 80
// marks the oldest gets 1 / 10 = 0.1, the next 0.2, and from the tenth on 1. Until the ring is
// full nothing is about to be replaced, and marks stay opaque.
float GroundMarks::opacity(size_t i) const {
    const size_t n = quads_.size();
    if (n < static_cast<size_t>(capacity) || i >= n) return 1;
    const float age = static_cast<float>((i + n - next_) % n);  // 0 is the oldest
    return std::min(1.0f, (age + 1) / (static_cast<float>(n) / 8));
}

}  // namespace platform
