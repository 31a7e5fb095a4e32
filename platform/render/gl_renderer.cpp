#include "platform/render/gl_renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/core/content.h"
#include "platform/core/log.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace platform {

namespace {

constexpr int kInstanceFloats = 24;  // model matrix, colour, uv offset and scale
constexpr GLuint kInstanceAttrib = 3;

const char* versionLine() {
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return v && std::strstr(v, "OpenGL ES") ? "#version 300 es\n" : "#version 330 core\n";
}

const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iUv;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPos, 1.0);
    // Rotation times scale: the inverse transpose is the matrix with each column divided by its squared length.
    mat3 m3 = mat3(model);
    vNormal = m3 * (aNormal / vec3(dot(m3[0], m3[0]), dot(m3[1], m3[1]), dot(m3[2], m3[2])));
    vUv = aUv * iUv.zw + iUv.xy;
    vColor = iColor;
    vWorld = world.xyz;
    gl_Position = uViewProj * world;
}
)";

const char* kLitFragment = R"(
precision highp float;
uniform sampler2D uTex;
uniform vec3 uEye;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform int uFogMode;
uniform vec3 uFogColor;
uniform vec3 uFog;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
out vec4 fragColor;
void main() {
    // Per fragment: distance does not interpolate linearly across large triangles.
    float vDist = length(vWorld - uEye);
    vec4 base = texture(uTex, vUv) * vColor;
    float diffuse = max(dot(normalize(vNormal), -uSunDir), 0.0);
    vec3 lit = base.rgb * (uAmbient + uSunColor * diffuse);
    float f = 1.0;
    if (uFogMode == 1) f = clamp((uFog.y - vDist) / max(uFog.y - uFog.x, 0.0001), 0.0, 1.0);
    else if (uFogMode == 2) f = exp(-uFog.z * vDist);
    else if (uFogMode == 3) f = exp(-(uFog.z * vDist) * (uFog.z * vDist));
    fragColor = vec4(mix(uFogColor, lit, f), base.a);
}
)";

const char* kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

const char* kUiFragment = R"(
precision mediump float;
uniform sampler2D uTex;
uniform int uMode;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUv);
    fragColor = uMode == 1 ? vec4(vColor.rgb, vColor.a * t.r) : t * vColor;
}
)";

const char* kParticleVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kParticleFragment = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = length(vUv * 2.0 - 1.0);
    fragColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.5, 1.0, r)));
}
)";

GLuint compile(GLenum kind, const char* body) {
    GLuint s = glCreateShader(kind);
    const char* parts[] = {versionLine(), body};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string("shader does not compile: ") + log);
    }
    return s;
}

GLuint program(const char* vertex, const char* fragment) {
    GLuint v = compile(GL_VERTEX_SHADER, vertex), f = compile(GL_FRAGMENT_SHADER, fragment);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        glDeleteProgram(p);
        throw std::runtime_error(std::string("shaders do not link: ") + log);
    }
    return p;
}

GLint uniform(GLuint p, const char* name) { return glGetUniformLocation(p, name); }

void putInstance(std::vector<float>& out, const Mat4& model, const Material& m) {
    const float* mp = &model[0][0];
    out.insert(out.end(), mp, mp + 16);
    out.insert(out.end(), {m.color.r, m.color.g, m.color.b, m.color.a});
    out.insert(out.end(), {m.textureOffset.x, m.textureOffset.y, m.textureScale.x, m.textureScale.y});
}

// See-through instances draw far to near so nearer glass covers farther glass.
void sortFarToNear(std::vector<float>& data, const Vec3& eye) {
    const size_t n = data.size() / kInstanceFloats;
    std::vector<std::pair<float, size_t>> order(n);
    for (size_t i = 0; i < n; ++i) {
        const float* m = &data[i * kInstanceFloats + 12];  // the translation column
        order[i] = {glm::length(Vec3(m[0], m[1], m[2]) - eye), i};
    }
    std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::vector<float> sorted;
    sorted.reserve(data.size());
    for (auto& [d, i] : order)
        sorted.insert(sorted.end(), &data[i * kInstanceFloats], &data[(i + 1) * kInstanceFloats]);
    data.swap(sorted);
}

}  // namespace

GlRenderer::GlRenderer() {
    litProgram_ = program(kLitVertex, kLitFragment);
    uiProgram_ = program(kUiVertex, kUiFragment);
    particleProgram_ = program(kParticleVertex, kParticleFragment);
    glGenBuffers(1, &instanceVbo_);

    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(16));

    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(20));
    glBindVertexArray(0);

    const uint8_t px[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GlRenderer::~GlRenderer() {
    auto dropTarget = [](RenderTarget& t) {
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.color) glDeleteTextures(1, &t.color);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        t = {};
    };
    dropTarget(frame_);
    for (auto& [n, t] : renderTextures_) dropTarget(t);
    for (auto& [k, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [n, t] : textures_)
        if (t != white_) glDeleteTextures(1, &t);
    for (auto& [n, t] : fontTextures_) glDeleteTextures(1, &t);
    glDeleteTextures(1, &white_);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteBuffers(1, &uiVbo_);
    glDeleteBuffers(1, &particleVbo_);
    glDeleteVertexArrays(1, &uiVao_);
    glDeleteVertexArrays(1, &particleVao_);
    glDeleteProgram(litProgram_);
    glDeleteProgram(uiProgram_);
    glDeleteProgram(particleProgram_);
}

GlRenderer::RenderTarget& GlRenderer::target(RenderTarget& t, int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (t.fbo && t.width == width && t.height == height) return t;
    if (!t.fbo) {
        glGenFramebuffers(1, &t.fbo);
        glGenTextures(1, &t.color);
        glGenRenderbuffers(1, &t.depth);
    }
    t.width = width;
    t.height = height;
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("render target " + std::to_string(width) + "x" + std::to_string(height) +
                                 " is incomplete");
    return t;
}

void GlRenderer::beginFrame(int width, int height) {
    target(frame_, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, frame_.fbo);
    glViewport(0, 0, frame_.width, frame_.height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

GlRenderer::GpuMesh& GlRenderer::gpuMesh(const std::shared_ptr<const MeshData>& mesh) {
    GpuMesh& g = meshes_[mesh.get()];
    if (g.vao) return g;
    g.keep = mesh;
    std::vector<float> verts;
    verts.reserve(mesh->positions.size() * 8);
    for (size_t i = 0; i < mesh->positions.size(); ++i) {
        const Vec3& p = mesh->positions[i];
        Vec3 n = i < mesh->normals.size() ? mesh->normals[i] : Vec3(0, 1, 0);
        Vec2 t = i < mesh->uvs.size() ? mesh->uvs[i] : Vec2(0);
        verts.insert(verts.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
    }
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)), verts.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (GLuint i = 0; i < 6; ++i) {
        GLuint loc = kInstanceAttrib + i;
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, kInstanceFloats * sizeof(float),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(i * 4 * sizeof(float))));
        glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
    g.indexCount = static_cast<int>(mesh->indices.size());
    return g;
}

unsigned GlRenderer::texture(const std::string& name) {
    if (name.empty()) return white_;
    if (auto rt = renderTextures_.find(name); rt != renderTextures_.end()) return rt->second.color;
    if (auto it = textures_.find(name); it != textures_.end()) return it->second;
    unsigned id = white_;
    // "road.png", or "road" for the first of road.png and road.jpg.
    auto file = content().find("textures/" + name);
    for (const char* ext : {".png", ".jpg"})
        if (!file) file = content().find("textures/" + name + ext);
    int w = 0, h = 0, n = 0;
    unsigned char* px = file ? stbi_load(file->c_str(), &w, &h, &n, 4) : nullptr;
    if (!px) {
        logWarning(
            "texture \"{}\" {}; drawing it white", name,
            file ? std::string("cannot be read: ") + stbi_failure_reason() : "is not under content/textures");
    } else {
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        stbi_image_free(px);
    }
    textures_[name] = id;
    return id;
}

void GlRenderer::drawCamera(const Camera& cam, bool instancing, RenderStats& stats) {
    RenderTarget* out = &frame_;
    if (!cam.targetTexture.empty())
        out = &target(renderTextures_[cam.targetTexture], cam.targetWidth, cam.targetHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, out->fbo);
    const int vx = static_cast<int>(cam.rect.x * static_cast<float>(out->width));
    const int vy = static_cast<int>(cam.rect.y * static_cast<float>(out->height));
    const int vw = std::max(1, static_cast<int>(cam.rect.z * static_cast<float>(out->width) + 0.5f));
    const int vh = std::max(1, static_cast<int>(cam.rect.w * static_cast<float>(out->height) + 0.5f));
    glViewport(vx, vy, vw, vh);
    glScissor(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    if (cam.clearFlags == CameraClear::Color) {
        glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b,
                     cam.backgroundColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.clearFlags == CameraClear::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    ++stats.cameras;

    // The camera's aspect follows what it draws into; a screen camera's pixels are the frame's.
    const float aspect = cam.aspect > 0 ? cam.aspect : static_cast<float>(vw) / static_cast<float>(vh);
    const Mat4 viewProj = cam.projectionMatrix(aspect) * cam.viewMatrix();
    const Frustum frustum = frustumFromMatrix(viewProj);
    const Vec3 eye = cam.transform().position();

    for (auto& [k, v] : batches_) v.clear();
    for (MeshRenderer* r : MeshRenderer::all()) {
        if (!r->isActiveAndEnabled() || r->object().destroyed() ||
            !cam.cullingMask.contains(r->object().layer()))
            continue;
        auto mesh = r->meshData();
        if (!mesh || mesh->indices.empty()) continue;
        const Mat4 model = r->transform().localToWorld();
        if (!frustumIntersects(frustum, transformBounds(mesh->bounds, model))) continue;
        const Material& m = r->effectiveMaterial();
        auto key = std::make_tuple(mesh.get(), texture(m.texture), m.color.a < 0.999f);
        auto& list = batches_[key];
        if (list.empty()) batchMeshes_[key] = mesh;
        putInstance(list, model, m);
    }

    glUseProgram(litProgram_);
    glUniformMatrix4fv(uniform(litProgram_, "uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
    glUniform3f(uniform(litProgram_, "uEye"), eye.x, eye.y, eye.z);
    glUniform1i(uniform(litProgram_, "uTex"), 0);
    Vec3 sunDir(0, -1, 0), sunColor(0);
    if (Light* sun = Light::sun()) {
        sunDir = glm::normalize(sun->transform().forward());
        sunColor = Vec3(sun->color.r, sun->color.g, sun->color.b) * sun->intensity;
    }
    glUniform3f(uniform(litProgram_, "uSunDir"), sunDir.x, sunDir.y, sunDir.z);
    glUniform3f(uniform(litProgram_, "uSunColor"), sunColor.x, sunColor.y, sunColor.z);
    const Color& amb = RenderSettings::ambientLight;
    glUniform3f(uniform(litProgram_, "uAmbient"), amb.r, amb.g, amb.b);
    int fogMode = RenderSettings::fog ? static_cast<int>(RenderSettings::fogMode) + 1 : 0;
    glUniform1i(uniform(litProgram_, "uFogMode"), fogMode);
    const Color& fc = RenderSettings::fogColor;
    glUniform3f(uniform(litProgram_, "uFogColor"), fc.r, fc.g, fc.b);
    glUniform3f(uniform(litProgram_, "uFog"), RenderSettings::fogStartDistance,
                RenderSettings::fogEndDistance, RenderSettings::fogDensity);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the view flips z, so outward faces wind clockwise on screen
    glActiveTexture(GL_TEXTURE0);
    for (int pass = 0; pass < 2; ++pass) {
        const bool blended = pass == 1;
        if (blended) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        } else {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
        for (auto& [key, data] : batches_) {
            if (data.empty() || std::get<2>(key) != blended) continue;
            if (blended) sortFarToNear(data, eye);
            GpuMesh& g = gpuMesh(batchMeshes_[key]);
            const int count = static_cast<int>(data.size() / kInstanceFloats);
            glBindVertexArray(g.vao);
            glBindTexture(GL_TEXTURE_2D, std::get<1>(key));
            if (instancing) {
                glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
                glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)),
                             data.data(), GL_STREAM_DRAW);
                glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, count);
                ++stats.drawCalls;
            } else {
                for (GLuint i = 0; i < 6; ++i) glDisableVertexAttribArray(kInstanceAttrib + i);
                for (int n = 0; n < count; ++n) {
                    const float* inst = &data[static_cast<size_t>(n) * kInstanceFloats];
                    for (GLuint i = 0; i < 6; ++i) glVertexAttrib4fv(kInstanceAttrib + i, inst + i * 4);
                    glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr);
                    ++stats.drawCalls;
                }
                for (GLuint i = 0; i < 6; ++i) glEnableVertexAttribArray(kInstanceAttrib + i);
            }
            stats.triangles += count * g.indexCount / 3;
        }
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    drawParticles(cam, viewProj, stats);
    glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::drawParticles(const Camera& cam, const Mat4& viewProj, RenderStats& stats) {
    particleVerts_.clear();
    const Vec3 right = cam.transform().right(), up = cam.transform().up();
    for (ParticleEffect* e : ParticleEffect::all()) {
        if (!e->isActiveAndEnabled() || e->particles().empty() ||
            !cam.cullingMask.contains(e->object().layer()))
            continue;
        const float life = std::max(e->lifetime, 1e-3f);
        for (const auto& p : e->particles()) {
            Color c = lerp(e->color, e->endColor, p.age / life);
            Vec3 r = right * (e->size * 0.5f), u = up * (e->size * 0.5f);
            Vec3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u,
                               p.position - r + u};
            const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int i : {0, 1, 2, 0, 2, 3})
                particleVerts_.push_back(
                    {corners[i].x, corners[i].y, corners[i].z, uv[i].x, uv[i].y, c.r, c.g, c.b, c.a});
        }
    }
    if (particleVerts_.empty()) return;
    glUseProgram(particleProgram_);
    glUniformMatrix4fv(uniform(particleProgram_, "uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleVerts_.size() * sizeof(ParticleVertex)),
                 particleVerts_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(particleVerts_.size()));
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(particleVerts_.size() / 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GlRenderer::flushUi(unsigned tex, int mode, RenderStats& stats) {
    if (uiVerts_.empty()) return;
    glUniform1i(uniform(uiProgram_, "uMode"), mode);
    glBindTexture(GL_TEXTURE_2D, tex);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVerts_.size() * sizeof(UiVertex)),
                 uiVerts_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiVerts_.size()));
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(uiVerts_.size() / 3);
    uiVerts_.clear();
}

namespace {
template <class V>
void pushQuad(std::vector<V>& out, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
              float v1, const Color& c) {
    V a{x0, y0, u0, v0, c.r, c.g, c.b, c.a}, b{x1, y0, u1, v0, c.r, c.g, c.b, c.a},
        d{x1, y1, u1, v1, c.r, c.g, c.b, c.a}, e{x0, y1, u0, v1, c.r, c.g, c.b, c.a};
    out.insert(out.end(), {a, b, d, a, d, e});
}
}  // namespace

void GlRenderer::drawText(const UiDrawItem& item, RenderStats& stats) {
    Font& font = Font::named(item.font);
    const int px = std::max(1, static_cast<int>(item.fontSize + 0.5f));
    Font::Atlas& atlas = font.atlas(px);
    // Atlases belong to the process, textures to this context.
    unsigned& tex = fontTextures_[&atlas];
    if (!tex) {
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     atlas.alpha.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    auto glyph = [&](int cp) -> const Font::Glyph& {
        auto g = atlas.glyphs.find(cp);
        return g != atlas.glyphs.end() ? g->second : atlas.glyphs.at('?');
    };
    // Lines, each aligned on its own; wrapping breaks at the last space that keeps a line inside the width.
    std::vector<std::vector<int>> lines(1);
    float lineWidth = 0;
    int lastSpace = -1;
    for (int cp : Font::decodeUtf8(item.text)) {
        auto& line = lines.back();
        if (cp == '\n') {
            lines.emplace_back();
            lineWidth = 0;
            lastSpace = -1;
            continue;
        }
        const float advance = glyph(cp).advance;
        if (item.wrap && cp != ' ' && lineWidth + advance > item.rect.width && lastSpace >= 0) {
            std::vector<int> rest(line.begin() + lastSpace + 1, line.end());
            line.resize(static_cast<size_t>(lastSpace));
            lines.push_back(std::move(rest));
            lineWidth = 0;
            for (int c : lines.back()) lineWidth += glyph(c).advance;
            lastSpace = -1;
        }
        if (cp == ' ') lastSpace = static_cast<int>(lines.back().size());
        lines.back().push_back(cp);
        lineWidth += advance;
    }
    const float lineH = atlas.ascent - atlas.descent + atlas.lineGap;
    const float total = lineH * static_cast<float>(lines.size());
    const int a = static_cast<int>(item.alignment);
    const int col = a % 3, row = a / 3;
    const float top = static_cast<float>(frame_.height) - (item.rect.y + item.rect.height);
    float y = top + (row == 0 ? 0 : row == 1 ? (item.rect.height - total) * 0.5f : item.rect.height - total);
    for (auto& line : lines) {
        float width = 0;
        for (int cp : line) width += glyph(cp).advance;
        float x = item.rect.x + (col == 0   ? 0
                                 : col == 1 ? (item.rect.width - width) * 0.5f
                                            : item.rect.width - width);
        const float baseline = std::round(y + atlas.ascent);
        x = std::round(x);
        for (int cp : line) {
            const Font::Glyph& gl = glyph(cp);
            if (gl.x1 > gl.x0)
                pushQuad(uiVerts_, x + gl.x0, baseline + gl.y0, x + gl.x1, baseline + gl.y1, gl.u0, gl.v0,
                         gl.u1, gl.v1, item.color);
            x += gl.advance;
        }
        y += lineH;
    }
    flushUi(tex, 1, stats);
}

void GlRenderer::drawRadial(const UiDrawItem& item, bool renderTexture) {
    // A clockwise sweep from the top: a fan from the centre through the rectangle's edge, corners included.
    const float top = static_cast<float>(frame_.height) - (item.rect.y + item.rect.height);
    const float cx = item.rect.x + item.rect.width * 0.5f, cy = top + item.rect.height * 0.5f;
    const float hw = item.rect.width * 0.5f, hh = item.rect.height * 0.5f;
    const float sweep = clamp01(item.fillAmount) * 2 * kPi;
    std::vector<float> angles;
    for (int i = 0; i <= 64; ++i) angles.push_back(sweep * static_cast<float>(i) / 64.0f);
    const float corner = std::atan2(hw, hh);
    for (float c : {corner, kPi - corner, kPi + corner, 2 * kPi - corner})
        if (c < sweep) angles.push_back(c);
    std::sort(angles.begin(), angles.end());
    auto edge = [&](float ang) {
        float sx = std::sin(ang), sy = -std::cos(ang);  // screen y runs down
        float t = std::min(std::abs(sx) > 1e-6f ? hw / std::abs(sx) : 1e9f,
                           std::abs(sy) > 1e-6f ? hh / std::abs(sy) : 1e9f);
        return Vec2(cx + sx * t, cy + sy * t);
    };
    auto vertex = [&](Vec2 p) {
        float fx = (p.x - item.rect.x) / std::max(item.rect.width, 1e-6f);
        float fy = (p.y - top) / std::max(item.rect.height, 1e-6f);  // 0 at the top
        float u = item.uv.x + fx * item.uv.width;
        float v = renderTexture ? item.uv.y + (1 - fy) * item.uv.height
                                : 1 - (item.uv.y + (1 - fy) * item.uv.height);
        const Color& c = item.color;
        return UiVertex{p.x, p.y, u, v, c.r, c.g, c.b, c.a};
    };
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        uiVerts_.push_back(vertex({cx, cy}));
        uiVerts_.push_back(vertex(edge(angles[i])));
        uiVerts_.push_back(vertex(edge(angles[i + 1])));
    }
}

void GlRenderer::drawUi(const std::vector<UiDrawItem>& items, RenderStats& stats) {
    if (items.empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, frame_.fbo);
    glViewport(0, 0, frame_.width, frame_.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(uiProgram_);
    glUniform2f(uniform(uiProgram_, "uScreen"), static_cast<float>(frame_.width),
                static_cast<float>(frame_.height));
    glUniform1i(uniform(uiProgram_, "uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    unsigned batchTex = 0;
    bool first = true;
    Rect clip;
    for (const UiDrawItem& item : items) {
        const bool isText = item.kind == UiDrawItem::Kind::Text;
        if (isText && item.text.empty()) continue;
        const unsigned tex = isText ? 0 : texture(item.texture);
        const bool clipChange = first || !(item.clip == clip);
        if (clipChange || isText || tex != batchTex) {
            flushUi(batchTex, 0, stats);
            batchTex = tex;
        }
        if (clipChange) {
            first = false;
            clip = item.clip;
            // Both the items and GL's scissor count from the bottom left.
            glScissor(static_cast<int>(std::floor(clip.x)), static_cast<int>(std::floor(clip.y)),
                      std::max(0, static_cast<int>(std::ceil(clip.width))),
                      std::max(0, static_cast<int>(std::ceil(clip.height))));
        }
        if (isText) {
            drawText(item, stats);
            continue;
        }
        if (item.rect.width <= 0 || item.rect.height <= 0) continue;
        // Render textures are stored bottom row first, like the items' uv; files top row first.
        const bool rt = renderTextures_.count(item.texture) > 0;
        if (item.fillMethod == FillMethod::Radial360 && item.fillAmount < 1) {
            if (item.fillAmount > 0) drawRadial(item, rt);
            continue;
        }
        const float x0 = item.rect.x, x1 = x0 + item.rect.width;
        const float y0 = static_cast<float>(frame_.height) - (item.rect.y + item.rect.height),
                    y1 = y0 + item.rect.height;
        const float u0 = item.uv.x, u1 = item.uv.x + item.uv.width;
        const float vTop = item.uv.y + item.uv.height, vBottom = item.uv.y;
        pushQuad(uiVerts_, x0, y0, x1, y1, u0, rt ? vTop : 1 - vTop, u1, rt ? vBottom : 1 - vBottom,
                 item.color);
    }
    flushUi(batchTex, 0, stats);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void GlRenderer::showFrame() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, frame_.width, frame_.height, 0, 0, frame_.width, frame_.height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<uint8_t> GlRenderer::readFrame(int& width, int& height) {
    width = frame_.width;
    height = frame_.height;
    if (!frame_.fbo) return {};
    std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, frame_.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL rows start at the bottom; images start at the top.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> tmp(row);
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = px.data() + static_cast<size_t>(y) * row;
        uint8_t* b = px.data() + static_cast<size_t>(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return px;
}

void GlRenderer::finish() { glFinish(); }

}  // namespace platform
