// What the world looks like, as data: cameras, mesh renderers with their materials, the sun, scene-wide
// render settings and particle effects. All of it works headless; the render system draws it when there is a
// GPU.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/render/mesh.h"

namespace platform {

// "mat:NAME" from content/materials/NAME.json: {"color": [r, g, b, a], "texture": "road.png", "offset": [u,
// v], "scale": [u, v]}; the texture file lives under content/textures/.
class Material : public Asset {
  public:
    static constexpr const char* kKind = "mat";
    Color color = Color::white();
    std::string texture;  // file under content/textures, or a camera's render texture name
    Vec2 textureOffset{0};
    Vec2 textureScale{1};

    static void describe(RecordBuilder<Material>& b);
    static std::shared_ptr<Material> parse(const std::string& text, const std::string& source);
};

// Keeps a list of the live instances of a component type, so the render system walks renderers, not every
// component of the world.
template <class T>
class Tracked {
  public:
    static const std::vector<T*>& all() { return list(); }

  protected:
    explicit Tracked(T* self) : self_(self) { list().push_back(self); }
    ~Tracked() { std::erase(list(), self_); }
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

  private:
    T* self_;
    static std::vector<T*>& list() {
        static std::vector<T*> l;
        return l;
    }
};

// Sky: the background colour, then the sky gradient and the sun's disc over it.
enum class CameraClear { Color, Depth, Nothing, Sky };

// A view volume as six planes (a, b, c, d) with inside where a*x + b*y + c*z + d >= 0.
using Frustum = std::array<Vec4, 6>;
Frustum frustumFromMatrix(const Mat4& viewProjection);
bool frustumIntersects(const Frustum& f, const Bounds& b);
// The world box around a local box placed by `localToWorld`.
Bounds transformBounds(const Bounds& local, const Mat4& localToWorld);

class Camera : public Component, public Tracked<Camera> {
  public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height
    float depth = 0;             // lower draws first
    float aspect = 0;            // width / height; 0 follows the target or the screen
    CameraClear clearFlags = CameraClear::Color;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    std::string targetTexture;  // renders into this named texture (a UI image shows it) instead of the screen
    int targetWidth = 256, targetHeight = 256;
    Vec4 rect{0, 0, 1, 1};  // viewport on its target, in fractions (x, y from the bottom left, width, height)
    LayerMask cullingMask;

    Camera() : Tracked<Camera>(this) {}
    static void describe(TypeBuilder<Camera>& b);
    void awake() override;

    // The first enabled camera on an active object tagged "MainCamera".
    static Camera* main();
    static std::vector<Camera*> allEnabled();  // by depth, then creation order

    int pixelWidth() const;
    int pixelHeight() const;
    float effectiveAspect() const;
    // The camera looks along its transform's forward (+z), up along its up.
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const { return projectionMatrix(effectiveAspect()); }
    Mat4 projectionMatrix(float aspect) const;
    Mat4 viewProjection() const { return projectionMatrix() * viewMatrix(); }
    Frustum frustum() const { return frustumFromMatrix(viewProjection()); }
    // Whether a world-space box is at least partly inside this camera's view volume.
    bool canSee(const Bounds& worldBounds) const;

    // Screen points are pixels of the camera's target from the bottom left; z is the distance along forward.
    Vec3 worldToScreenPoint(const Vec3& world) const;
    Vec3 worldToViewportPoint(const Vec3& world) const;
    Ray screenPointToRay(const Vec2& pixel) const;
    Vec3 screenToWorldPoint(const Vec3& pixelAndDistance) const;
};

enum class LightKind { Directional, Point };

// Directional: the sun, its light travelling along the transform's forward. Point: a lamp (brake lights,
// beacons) seen as a soft glow `range` metres across at the object; it lights no surface, so a city full of
// lamps costs no per-pixel work.
class Light : public Component, public Tracked<Light> {
  public:
    LightKind kind = LightKind::Directional;  // "kind" in files: "type" names the component
    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 1;
    float range = 0.5f;   // point: the glow's diameter, metres
    bool shadows = true;  // directional: a shadow map over the first stretch of each perspective screen view

    Light() : Tracked<Light>(this) {}
    static void describe(TypeBuilder<Light>& b);
    // The first enabled directional light on an active object, or null.
    static Light* sun();
    // A point light's glow opacity: 0 when dark, nearly 1 from intensity 8 on.
    float glowOpacity() const;
};

enum class FogMode { Linear, Exponential, ExponentialSquared };

// Far or tiny: a box wholly past linear fog's end, or under a pixel across at `pixelsPerUnit` (pixels per
// unit of size at one unit of distance; 0 turns the size test off).
bool tooFarToSee(const Bounds& worldBounds, const Vec3& eye, float pixelsPerUnit);

// Scene-wide settings, as statics: the ambient light and the fog.
struct RenderSettings {
    static Color ambientLight;
    static bool fog;
    static FogMode fogMode;
    static Color fogColor;
    static float fogDensity;
    static float fogStartDistance;
    static float fogEndDistance;
    static Color skyColor;         // overhead, for cameras that clear to the sky
    static Color skyHorizonColor;  // at the horizon
    static void reset();
    // 1 where there is no fog, 0 where fog hides everything, at `distance` from the eye.
    static float fogFactor(float distance);
};

// The render settings as a scene writes them: {"type": "RenderSettings", "fog": true, "fogColor": "#a0b0c0"}.
// Its fields are the RenderSettings statics themselves, so the last scene loaded sets them.
class RenderSettingsComponent : public Component {
  public:
    static void describe(TypeBuilder<RenderSettingsComponent>& b);
};

class MeshRenderer : public Component, public Tracked<MeshRenderer> {
  public:
    Shape shape = Shape::Cube;
    AssetRef<MeshAsset> mesh;  // wins over the shape when set
    // A lower-detail mesh drawn instead while the camera is more than `farDistance` metres away.
    AssetRef<MeshAsset> farMesh;
    float farDistance = 0;

    MeshRenderer() : Tracked<MeshRenderer>(this) {}
    static void describe(TypeBuilder<MeshRenderer>& b);
    void awake() override;

    // A mesh built by code; wins over `mesh` and `shape`.
    void setMeshData(std::shared_ptr<const MeshData> data) { custom_ = std::move(data); }
    std::shared_ptr<const MeshData> meshData() const;
    // What a camera at `eye` draws: the far mesh when there is one and the eye is beyond its distance.
    std::shared_ptr<const MeshData> meshDataSeenFrom(const Vec3& eye) const;

    // The shared material, as the file names it; setting it drops this renderer's own instance.
    const AssetRef<Material>& sharedMaterial() const { return shared_; }
    void setSharedMaterial(AssetRef<Material> m);
    // This renderer's own copy, made from the shared material on first use, so that writing it changes
    // this renderer alone.
    Material& material();
    bool hasMaterialInstance() const { return instance_ != nullptr; }
    // What it is drawn with: its instance, the shared material, or plain white.
    const Material& effectiveMaterial() const;

    Color color() const { return effectiveMaterial().color; }
    void setColor(const Color& c) { material().color = c; }
    Vec2 textureOffset() const { return effectiveMaterial().textureOffset; }
    void setTextureOffset(const Vec2& o) { material().textureOffset = o; }

    // Joints that bend a skinned mesh, each with its inverse bind matrix (both from the model file).
    struct Skin {
        std::vector<Ref<Transform>> joints;
        std::vector<Mat4> inverseBind;
    };
    void setSkin(Skin skin);
    bool skinned() const { return !skin_.joints.empty(); }
    int jointCount() const { return static_cast<int>(skin_.joints.size()); }
    // Appends each joint's matrix as this renderer's vertices need it: joint world * inverse bind, seen from
    // the renderer's own space. Missing joints keep their bind pose.
    void appendSkinPalette(std::vector<Mat4>& out) const;

    // The world-space box around the mesh as the transform (or, skinned, its skeleton) places it.
    Bounds bounds() const;
    // Inside the view volume of at least one enabled camera at the last visibility pass.
    bool isVisible() const { return visible_; }

  private:
    friend class RenderSystem;
    friend class GlRenderer;
    // What the sun's shadow pass last drew it with (pose and mesh), for how many passes that has held, and
    // which map of settled casters holds its shadow (0: none).
    struct ShadowCasting {
        Mat4 pose{0};
        const MeshData* mesh = nullptr;
        int stillPasses = 0;
        uint64_t settledMap = 0;
    };
    ShadowCasting shadowCasting_;
    std::shared_ptr<const MeshData> custom_;
    AssetRef<Material> shared_;
    std::unique_ptr<Material> instance_;
    bool visible_ = false;
    Skin skin_;
    std::vector<int> skinParents_;  // each joint's parent within the skin, -1 for the skeleton's top
    std::vector<int> skinOrder_;    // parents before children
};

// Billboard particles emitted along the object's forward in a cone, simulated in world space.
class ParticleEffect : public Component, public Tracked<ParticleEffect> {
  public:
    bool playOnAwake = true;
    bool loop = true;
    float duration = 5;     // seconds of emission when not looping
    float rate = 20;        // particles per second
    float lifetime = 1.5f;  // seconds
    float speed = 3;        // metres per second
    float spread = 20;      // cone half angle, degrees
    float size = 0.3f;      // metres
    float gravity = 0;      // metres per second squared, down
    Color color = Color::white();
    Color endColor{1, 1, 1, 0};  // colour at the end of a particle's life
    int maxParticles = 1000;

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age;
    };

    ParticleEffect() : Tracked<ParticleEffect>(this) {}
    static void describe(TypeBuilder<ParticleEffect>& b);
    void awake() override;
    void update() override;
    void onDisable() override;

    void Play();
    void Stop();   // stops emitting; live particles run out
    void Clear();  // removes live particles
    bool isPlaying() const { return playing_; }
    const std::vector<Particle>& particles() const { return particles_; }
    // Advances the simulation; update() calls it with the frame time.
    void simulate(float dt);

  private:
    std::vector<Particle> particles_;
    bool playing_ = false;
    float emitClock_ = 0;
    float emitted_ = 0;  // fractional particles owed
};

// Marks laid on the ground (tyre tracks): a fixed pool of quads where a new mark overwrites the oldest once
// the pool is full, so memory stays put however long the marks run. Drawn with the particles, in the same
// call.
class GroundMarks : public Component, public Tracked<GroundMarks> {
  public:
    int capacity = 2048;  // quads; read when the first mark is laid

    struct Quad {
        std::array<Vec3, 4> corners;  // from-left, from-right, to-right, to-left
        Color color;
    };

    GroundMarks() : Tracked<GroundMarks>(this) {}
    static void describe(TypeBuilder<GroundMarks>& b);

    // A strip piece `width` wide from `from` to `to`, lying on a surface facing `normal`.
    void add(const Vec3& from, const Vec3& to, const Vec3& normal, float width, const Color& color);
    void Clear();
    const std::vector<Quad>& quads() const { return quads_; }
    // How much of its colour quad `i` still shows: the oldest eighth of a full pool fades out before it is
    // overwritten, so marks never vanish at once.
    float opacity(size_t i) const;

  private:
    std::vector<Quad> quads_;
    size_t next_ = 0;  // the slot the next mark takes once the pool is full
};

}  // namespace platform
