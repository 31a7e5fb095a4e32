// The OpenGL ES 3.0 drawing behind the render system (GLSL ES 3.00; the same code on a GL 3.3 core context).
// Internal to platform/render.
#pragma once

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

    // Sizes the frame image; every camera without a target draws into it.
    void beginFrame(int width, int height);
    void drawCamera(const Camera& camera, bool instancing, RenderStats& stats);
    // UI items in screen pixels from the bottom left, back to front.
    void drawUi(const std::vector<UiDrawItem>& items, RenderStats& stats);
    void showFrame();  // copies the frame image to the window
    std::vector<uint8_t> readFrame(int& width, int& height);
    void finish();

  private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        std::shared_ptr<const MeshData> keep;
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

    GpuMesh& gpuMesh(const std::shared_ptr<const MeshData>& mesh);
    unsigned texture(const std::string& name);  // render textures first, then files; white when missing
    RenderTarget& target(RenderTarget& t, int width, int height);
    void drawParticles(const Camera& camera, const Mat4& viewProjection, RenderStats& stats);
    void flushUi(unsigned texture, int mode, RenderStats& stats);
    void drawText(const UiDrawItem& item, RenderStats& stats);
    void drawRadial(const UiDrawItem& item, bool renderTexture);

    unsigned litProgram_ = 0, uiProgram_ = 0, particleProgram_ = 0;
    unsigned instanceVbo_ = 0;
    unsigned uiVao_ = 0, uiVbo_ = 0;
    unsigned particleVao_ = 0, particleVbo_ = 0;
    unsigned white_ = 0;
    RenderTarget frame_;
    std::map<std::string, RenderTarget> renderTextures_;
    std::unordered_map<const MeshData*, GpuMesh> meshes_;
    std::unordered_map<std::string, unsigned> textures_;
    std::map<const Font::Atlas*, unsigned> fontTextures_;

    // Reused from frame to frame.
    std::map<std::tuple<const MeshData*, unsigned, bool>, std::vector<float>> batches_;
    std::map<std::tuple<const MeshData*, unsigned, bool>, std::shared_ptr<const MeshData>> batchMeshes_;
    std::vector<UiVertex> uiVerts_;
    std::vector<ParticleVertex> particleVerts_;
};

}  // namespace platform
