// The OpenGL ES 3.0 drawing behind the render system (GLSL ES 3.00; the same code on a GL 3.3 core context).
// Internal to platform/render.
#pragma once

#include <GLES3/gl3.h>
// After gl3.h: the separate shader stages extension.
#include <GLES2/gl2ext.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/render/font.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"
#include "platform/render/render_system.h"
#include "platform/ui/ui_types.h"

namespace platform {

class GlRenderer {
  public:
    GlRenderer();  // the context must be current
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Sizes the frame; every camera without a target draws into it. A window's frame is the window's own
    // back buffer (no image of ours and no copy); a headless frame is an image of ours, read back for
    // pictures.
    void beginFrame(int width, int height, bool intoWindow);
    void drawCamera(const Camera& camera, bool instancing, RenderStats& stats);
    // Between the cameras that feed textures and the screen's: a software rasteriser holds each pass's binned
    // triangles in our memory until it has drawn them, and waiting here keeps the map's and the view's from
    // piling up (13 MB of the city run; no frame rate lost). A GPU is left to run on.
    void settleTexturePasses();
    // UI items in screen pixels from the bottom left, back to front.
    void drawUi(const std::vector<UiDrawItem>& items, RenderStats& stats);
    std::vector<uint8_t> readFrame(int& width, int& height);
    void finish();

  private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        unsigned indexType = 0;  // 16 bits a vertex number where they reach every vertex, else 32
        // Not held: a mesh that its scene and the asset cache let go of leaves the GPU too.
        std::weak_ptr<const MeshData> source;
    };
    struct RenderTarget {
        unsigned fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0;
    };
    struct UiVertex {
        float x, y, u, v, r, g, b, a;
    };
    struct ParticleVertex {
        float x, y, z, u, v, r, g, b, a;
    };

    struct Box {
        float x0, y0, x1, y1;
    };
    struct GlyphPage {
        unsigned texture = 0;
        int side = 0;
        int x = 0, y = 0, shelf = 0;  // the shelf being filled
    };
    struct GlyphPlace {
        int page, x, y;
    };

    GpuMesh& gpuMesh(const std::shared_ptr<const MeshData>& mesh);
    void dropBuffers(GpuMesh& g);
    // Frees the buffers of meshes that are gone and forgets their batches.
    void dropUnusedMeshes();
    // Render textures first, then images from model files, then files; white when missing.
    unsigned texture(const std::string& name);
    unsigned upload(const unsigned char* rgba, int width, int height);
    RenderTarget& target(RenderTarget& t, int width, int height);
    // The camera's visible renderers into batches, and the joints of the skinned ones into bones_.
    void collect(const Camera& camera, const Frustum& frustum, const Vec3& eye, float pixelsPerUnit);
    void uploadBones();
    // One pass over the collected batches: opaque (or depth only) or see-through, in draw order.
    void drawBatches(bool blended, bool depthOnly, bool shadowed, const Mat4& viewProjection, bool instancing,
                     RenderStats& stats);
    void drawShadowMap(const Camera& camera, const Mat4& sunViewProjection, bool instancing,
                       RenderStats& stats);
    void drawSky(const Mat4& viewProjection, const Vec3& eye, const Vec3& sunDir, const Vec3& sunColor);
    void drawParticles(const Camera& camera, const Mat4& viewProjection, RenderStats& stats);
    void flushUi(RenderStats& stats);
    void useUiTexture(unsigned texture, int mode, RenderStats& stats);
    void pushUiQuad(Box quad, Box uv, const Color& color, const Box& clip);
    void addGlyphPage(int side);
    GlyphPlace placeAtlas(const Font::Atlas& atlas);
    void drawText(const UiDrawItem& item, const Box& clip, RenderStats& stats);
    void drawRadial(const UiDrawItem& item, bool renderTexture, const Vec2* solidUv);

    // The scene's vertex shader, for static and for skinned meshes, with one fragment shader. Where the
    // driver takes separate shader stages the two share one fragment stage, which a software renderer then
    // compiles once for each state it is drawn in rather than twice; elsewhere they are two whole programs.
    struct ScenePrograms {
        unsigned vertex[2] = {};    // static, skinned: whole programs, or vertex stages
        unsigned fragment = 0;      // the shared fragment stage; 0 with whole programs
        unsigned pipeline[2] = {};  // each vertex stage with the fragment stage
        explicit operator bool() const { return vertex[0] != 0; }
    };
    struct SeparateStages {  // the extension's entry points; null without it
        PFNGLCREATESHADERPROGRAMVEXTPROC create = nullptr;
        PFNGLGENPROGRAMPIPELINESEXTPROC gen = nullptr;
        PFNGLDELETEPROGRAMPIPELINESEXTPROC drop = nullptr;
        PFNGLUSEPROGRAMSTAGESEXTPROC use = nullptr;
        PFNGLBINDPROGRAMPIPELINEEXTPROC bind = nullptr;
    };
    ScenePrograms scenePrograms(const char* fragment, const char* defines, bool shareFragment = true);
    void dropScenePrograms(ScenePrograms& programs);

    SeparateStages stages_;
    ScenePrograms lit_, unshadowed_, depth_;
    unsigned skyProgram_ = 0, uiProgram_ = 0, particleProgram_ = 0;
    unsigned skyVao_ = 0;
    unsigned shadowFbo_ = 0, shadowTexture_ = 0, boneTexture_ = 0;
    unsigned instanceVbo_ = 0;
    unsigned uiVao_ = 0, uiVbo_ = 0;
    unsigned particleVao_ = 0, particleVbo_ = 0;
    unsigned white_ = 0;
    bool softwareRaster_ = false;
    RenderTarget frame_;
    std::map<std::string, RenderTarget> renderTextures_;
    std::unordered_map<const MeshData*, GpuMesh> meshes_;
    std::unordered_map<std::string, unsigned> textures_;
    std::vector<GlyphPage> glyphPages_;
    std::map<const Font::Atlas*, GlyphPlace> placed_;
    unsigned uiTexture_ = 0;
    int uiMode_ = -1;

    // Reused from frame to frame: instances by mesh, texture and see-through.
    using BatchKey = std::tuple<const MeshData*, unsigned, bool>;
    std::map<BatchKey, std::vector<float>> batches_;
    std::map<BatchKey, std::weak_ptr<const MeshData>> batchMeshes_;
    std::vector<UiVertex> uiVerts_;
    std::vector<Mat4> bones_;
    std::vector<float> boneTexels_;
    std::vector<ParticleVertex> particleVerts_;
};

}  // namespace platform
