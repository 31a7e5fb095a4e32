/*
 * Draws a frame with OpenGL 3.3 or OpenGL ES 3.0: meshes with sun shadows, sky, particles and the
 * UI. beginFrame comes first, because it sets up frame_, which drawCamera, drawUi and readFrame
 * then use. drawCamera culls the scene's renderers into batches_, draws the opaque ones, the sky,
 * the blended ones and then the particles; the shadow pass fills the same batches_ and bones_
 * beforehand, so each pass collects anew. drawUi gathers quads in uiVerts_ and sends them whenever
 * the texture or mode changes. Meshes, textures and glyph atlases go to the GPU on first use and
 * are cached, so a current GL context is needed from constructor to destructor.
 */
#include "platform/render/gl_renderer.h"

#include <SDL2/SDL_video.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "platform/core/content.h"
#include "platform/core/log.h"
#include "platform/render/draw_order.h"
#include "platform/render/model.h"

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

// Must stay four times kInstanceAttribs, as each attribute reads four floats: 7 * 4 = 28.
// putInstance writes exactly this many per instance, and drawBatches divides by it to count them.
constexpr int kInstanceFloats = 28;    // model matrix, colour, uv offset and scale, first joint, distance
// Index within one instance record: 16 floats of matrix, 4 of colour and 4 of texture offset and
// scale put the first joint at 24 and the distance at 25.
constexpr int kInstanceDistance = 25;  // the distance from the eye to the renderer's bounds, to sort by
constexpr GLuint kInstanceAttribs = 7;
constexpr int kShadowSize = 1024;
// Used twice, and the two uses must agree: fittedSunMatrix fits the sun's box to this distance,
// and drawCamera fades shadows out by it, so the end of the box never shows as an edge.
constexpr float kShadowDistance = 50;  // metres of view that cast and receive shadows
constexpr int kGlyphPage = 1024;       // side of a UI text page; its corner texel is white for plain images
// The seven instance attributes take locations 3 to 9, as declared in kLitVertex; joints and
// weights follow at 10 and 11.
constexpr GLuint kInstanceAttrib = 3;
constexpr GLuint kColorAttrib = 12;  // after the instance attributes and the skin's joints and weights

// Needs a current context. ES contexts name themselves in the version string, and the constructor
// also uses the returned line to tell ES from desktop GL. A null version string counts as desktop.
const char* versionLine() {
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return v && std::strstr(v, "OpenGL ES") ? "#version 300 es\n" : "#version 330 core\n";
}

// Shared by the lit, shadowless and depth programs; defining SKINNED adds the blend of four
// joints. The skin matrix is applied before the model matrix, so the joint matrices must lead to
// the renderer's local space. uploadBones stores each matrix by rows while mat4 takes columns,
// hence the transposed order in joint(). Joint 300, for example, is read from texel x = (300 %
// 256) * 3 = 132 in row 1. The 0.5 added before truncating keeps a float index from falling to the
// one below.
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
layout(location = 9) in vec4 iBone;
layout(location = 10) in vec4 aJoints;
layout(location = 11) in vec4 aWeights;
layout(location = 12) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
out vec3 vShadow;
#ifdef SKINNED
// Three texels per joint: the top three rows of its matrix; 256 joints per texture row.
uniform highp sampler2D uBones;
mat4 joint(float index) {
    int b = int(iBone.x + index + 0.5);
    ivec2 p = ivec2((b % 256) * 3, b / 256);
    vec4 r0 = texelFetch(uBones, p, 0), r1 = texelFetch(uBones, p + ivec2(1, 0), 0),
         r2 = texelFetch(uBones, p + ivec2(2, 0), 0);
    return mat4(r0.x, r1.x, r2.x, 0.0, r0.y, r1.y, r2.y, 0.0, r0.z, r1.z, r2.z, 0.0, r0.w, r1.w, r2.w, 1.0);
}
#endif
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 local = vec4(aPos, 1.0);
    vec3 normal = aNormal;
#ifdef SKINNED
    mat4 skin = joint(aJoints.x) * aWeights.x + joint(aJoints.y) * aWeights.y + joint(aJoints.z) * aWeights.z +
                joint(aJoints.w) * aWeights.w;
    local = skin * local;
    normal = mat3(skin) * normal;
#endif
    vec4 world = model * local;
    // Rotation times scale: the inverse transpose is the matrix with each column divided by its squared length.
    mat3 m3 = mat3(model);
    vNormal = m3 * (normal / vec3(dot(m3[0], m3[0]), dot(m3[1], m3[1]), dot(m3[2], m3[2])));
    vUv = aUv * iUv.zw + iUv.xy;
    vColor = iColor * aColor;
    vWorld = world.xyz;
    vShadow = (uShadowMatrix * world).xyz;  // orthographic: no divide
    gl_Position = uViewProj * world;
}
)";

// The depth bias grows as the surface turns from the sun, from 0.0008 when facing it to 0.0033 at
// grazing angles, where one shadow texel spans more depth. Points outside the sun's box count as
// lit. uFog holds start, end and density: with start 10 and end 50, linear fog at distance 30
// keeps (50 - 30) / 40 = half of the surface's colour. Modes 2 and 3 are exponential and squared
// exponential. Fog leaves alpha as it was.
const char* kLitFragment = R"(
precision highp float;
uniform sampler2D uTex;
uniform highp sampler2DShadow uShadow;
uniform vec2 uShadowFade;  // distance from the eye where shadows start to fade, and where they are gone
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
in vec3 vShadow;
out vec4 fragColor;
float sunlight(float dist, float facing) {
#ifdef UNSHADOWED
    return 1.0;
#else
    if (dist >= uShadowFade.y) return 1.0;
    vec3 c = vShadow;
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
    float bias = 0.0008 + 0.0025 * (1.0 - facing);
    // One sample: the hardware's filtered comparison softens the edge over 2 x 2 texels.
    float lit = texture(uShadow, vec3(c.xy, c.z - bias));
    return mix(lit, 1.0, smoothstep(uShadowFade.x, uShadowFade.y, dist));
#endif
}
void main() {
    // Per fragment: distance does not interpolate linearly across large triangles.
    float vDist = length(vWorld - uEye);
    vec4 base = texture(uTex, vUv) * vColor;
    float facing = dot(normalize(vNormal), -uSunDir);
    float diffuse = max(facing, 0.0);
    if (diffuse > 0.0) diffuse *= sunlight(vDist, diffuse);
    vec3 lit = base.rgb * (uAmbient + uSunColor * diffuse);
    float f = 1.0;
    // The software rasteriser runs every branch: one exp serves both exponential modes.
    float e = uFog.z * vDist;
    if (uFogMode == 1) f = clamp((uFog.y - vDist) / max(uFog.y - uFog.x, 0.0001), 0.0, 1.0);
    else if (uFogMode >= 2) f = exp(-(uFogMode == 3 ? e * e : e));
    fragColor = vec4(mix(uFogColor, lit, f), base.a);
}
)";

// Pairs with kLitVertex for the shadow map. There is no colour output, since that frame buffer
// holds depth alone.
const char* kDepthFragment = R"(
precision mediump float;
void main() {}
)";

// Needs no vertex buffer: vertex numbers 0, 1 and 2 give the corners (-1,-1), (3,-1) and (-1,3), a
// triangle that covers the whole square from -1 to 1. With z equal to w the depth is exactly 1, so
// the sky passes a less-or-equal test only where nothing nearer was drawn.
const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    // One triangle over the whole view.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Turns each pixel back into a world direction through a point on the far plane. Below the horizon
// the colour darkens until dir.y reaches -0.25, where it stays at 0.85 of uHorizon. The sun is two
// powers of the same cosine, a tight bright disc and a wide faint glow.
const char* kSkyFragment = R"(
precision highp float;
uniform mat4 uInverseViewProj;
uniform vec3 uEye;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uZenith;
uniform vec3 uHorizon;
in vec2 vNdc;
out vec4 fragColor;
void main() {
    vec4 far = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 sky = mix(uHorizon, uZenith, pow(up, 0.55));
    // Below the horizon the haze goes on, a little darker, so the city's edge never shows a void.
    if (dir.y < 0.0) sky = uHorizon * (1.0 - 0.15 * clamp(-dir.y * 4.0, 0.0, 1.0));
    float toSun = max(dot(dir, -uSunDir), 0.0);
    sky += uSunColor * (pow(toSun, 900.0) * 4.0 + pow(toSun, 12.0) * 0.25);
    fragColor = vec4(sky, 1.0);
}
)";

// Takes pixels with the origin at the top left and y down. On a screen 800 by 600, the point (400,
// 0) becomes (0, 1), the middle of the top edge in clip space.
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

// Mode 1 reads the red channel as coverage, as glyph pages have one channel; mode 0 multiplies a
// full colour texture by the vertex colour.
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

// Full strength up to half the radius, then a smooth fall to nothing at the edge, so the corners
// of the square are invisible. When v is 0.5 across a whole quad, r depends on u alone and the
// disc becomes a stripe.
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

// The source goes in as three strings because the version line must come before the defines and
// the body. The shader is deleted before the throw, so a failed compile leaves no object behind;
// the caller owns the one returned.
GLuint compile(GLenum kind, const char* body, const char* defines) {
    GLuint s = glCreateShader(kind);
    const char* parts[] = {versionLine(), defines, body};
    glShaderSource(s, 3, parts, nullptr);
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

GLuint program(const char* vertex, const char* fragment, const char* defines = "") {
    GLuint v = compile(GL_VERTEX_SHADER, vertex, defines), f = compile(GL_FRAGMENT_SHADER, fragment, defines);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting here only marks the shaders: GL keeps them while they are attached to the program
    // and frees them along with it.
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

// Gives -1 for a name the program lacks or has optimised away, and the glUniform calls ignore -1.
// That is why one run of uniform calls can serve each shader variant.
GLint uniform(GLuint p, const char* name) { return glGetUniformLocation(p, name); }

// The samplers of the scene's shaders read fixed units, set once when a program is made: the material's
// texture, the shadow map, the bones. A stage without one of them ignores it.
void bindSamplerUnits(GLuint p) {
    // glUniform1i writes to the program in use, so this must come first. The program is still in
    // use on return.
    glUseProgram(p);
    glUniform1i(uniform(p, "uTex"), 0);
    glUniform1i(uniform(p, "uShadow"), 1);
    glUniform1i(uniform(p, "uBones"), 2);
}

// Appends one record in the order of attribute locations 3 to 9. The matrix is copied as 16
// contiguous floats, column by column, matching iModel0 to iModel3. A change of order here must be
// matched in kLitVertex, kInstanceFloats and kInstanceDistance.
void putInstance(std::vector<float>& out, const Mat4& model, const Material& m, int firstJoint,
                 float distance = 0) {
    const float* mp = &model[0][0];
    out.insert(out.end(), mp, mp + 16);
    out.insert(out.end(), {m.color.r, m.color.g, m.color.b, m.color.a});
    out.insert(out.end(), {m.textureOffset.x, m.textureOffset.y, m.textureScale.x, m.textureScale.y});
    out.insert(out.end(), {static_cast<float>(firstJoint), distance, 0, 0});
}

}  // namespace

// Builds a rigid variant at index 0 and a skinned one at index 1. Without separate stages each is
// a whole program with its own copy of the fragment shader. With them the fragment shader is built
// once and joined to either vertex stage by a pipeline. A nonzero fragment member is how
// drawBatches tells the second form from the first.
GlRenderer::ScenePrograms GlRenderer::scenePrograms(const char* fragment, const char* defines,
                                                    bool shareFragment) {
    ScenePrograms p;
    const std::string skinned = std::string(defines) + "#define SKINNED\n";
    if (!shareFragment || !stages_.create) {
        p.vertex[0] = program(kLitVertex, fragment, defines);
        p.vertex[1] = program(kLitVertex, fragment, skinned.c_str());
    } else {
        // One GL call compiles and links a program of a single stage, so the link status also
        // reports compile errors. The source is joined by hand because the extension line must
        // follow the version line and precede any other code.
        auto stage = [this](GLenum kind, const char* body, const std::string& lines) {
            const std::string source = std::string(versionLine()) +
                                       "#extension GL_EXT_separate_shader_objects : enable\n" + lines + body;
            const char* text = source.c_str();
            const GLuint s = stages_.create(kind, 1, &text);
            GLint ok = 0;
            glGetProgramiv(s, GL_LINK_STATUS, &ok);
            if (!ok) {
                char log[2048];
                glGetProgramInfoLog(s, sizeof log, nullptr, log);
                glDeleteProgram(s);
                throw std::runtime_error(std::string("a shader stage does not build: ") + log);
            }
            return s;
        };
        p.vertex[0] = stage(GL_VERTEX_SHADER, kLitVertex, defines);
        p.vertex[1] = stage(GL_VERTEX_SHADER, kLitVertex, skinned);
        p.fragment = stage(GL_FRAGMENT_SHADER, fragment, defines);
        stages_.gen(2, p.pipeline);
        for (int i = 0; i < 2; ++i) {
            stages_.use(p.pipeline[i], GL_VERTEX_SHADER_BIT_EXT, p.vertex[i]);
            stages_.use(p.pipeline[i], GL_FRAGMENT_SHADER_BIT_EXT, p.fragment);
        }
    }
    // In the whole-program form fragment is zero and is skipped. In the pipeline form each stage
    // is a program with uniforms of its own, so the units have to be set on all three.
    for (unsigned prog : {p.vertex[0], p.vertex[1], p.fragment})
        if (prog) bindSamplerUnits(prog);
    return p;
}

// Also serves a set that was never built, by skipping zero handles. The pipeline test matters as
// well: the function behind stages_.drop is loaded only where separate stages exist. Clearing p at
// the end lets it be built again.
void GlRenderer::dropScenePrograms(ScenePrograms& p) {
    for (unsigned prog : {p.vertex[0], p.vertex[1], p.fragment})
        if (prog) glDeleteProgram(prog);
    if (p.pipeline[0]) stages_.drop(2, p.pipeline);
    p = {};
}

GlRenderer::GlRenderer() {
    const char* raster = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // llvmpipe and softpipe are Mesa's software rasterisers. The flag decides whether
    // settleTexturePasses waits.
    softwareRaster_ = raster && (std::strstr(raster, "llvmpipe") || std::strstr(raster, "softpipe"));
    // Separate stages are looked for on ES alone. Elsewhere stages_.create keeps its empty value,
    // which sends scenePrograms down the whole-program path.
    if (std::strstr(versionLine(), " es")) {
        GLint extensions = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
        for (GLint i = 0; i < extensions; ++i)
            if (const char* e =
                    reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
                e && std::strcmp(e, "GL_EXT_separate_shader_objects") == 0) {
                stages_.create = reinterpret_cast<PFNGLCREATESHADERPROGRAMVEXTPROC>(
                    SDL_GL_GetProcAddress("glCreateShaderProgramvEXT"));
                stages_.gen = reinterpret_cast<PFNGLGENPROGRAMPIPELINESEXTPROC>(
                    SDL_GL_GetProcAddress("glGenProgramPipelinesEXT"));
                stages_.drop = reinterpret_cast<PFNGLDELETEPROGRAMPIPELINESEXTPROC>(
                    SDL_GL_GetProcAddress("glDeleteProgramPipelinesEXT"));
                stages_.use = reinterpret_cast<PFNGLUSEPROGRAMSTAGESEXTPROC>(
                    SDL_GL_GetProcAddress("glUseProgramStagesEXT"));
                stages_.bind = reinterpret_cast<PFNGLBINDPROGRAMPIPELINEEXTPROC>(
                    SDL_GL_GetProcAddress("glBindProgramPipelineEXT"));
            }
    }
    lit_ = scenePrograms(kLitFragment, "");
    // The lit and UI programs serve nearly every frame; the shadow, sky and particle programs and the map's
    // shadowless ones are built when first drawn with, so a start compiles only what its first frame shows.
    glGenVertexArrays(1, &skyVao_);
    uiProgram_ = program(kUiVertex, kUiFragment);
    // Must exist before the first gpuMesh call, because each mesh's vertex array records this
    // buffer as the source of its instance attributes.
    glGenBuffers(1, &instanceVbo_);

    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glBindVertexArray(uiVao_);
    // glVertexAttribPointer stores the buffer bound at that moment in the vertex array, so the
    // bind comes before the pointers. UiVertex is eight floats: position at byte 0, texture
    // coordinates at 8, colour at 16. The locations match kUiVertex.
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
    // ParticleVertex is nine floats: position at byte 0, texture coordinates at 12, colour at 20.
    // A field added to the struct must move these offsets with it.
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(20));
    glBindVertexArray(0);

    const uint8_t px[4] = {255, 255, 255, 255};
    // Multiplying by white leaves the material's colour as it is, so this texture stands in where
    // a material has no texture or its file cannot be read.
    white_ = upload(px, 1, 1);
}

// Needs the context still current. GL ignores zero names when deleting programs and textures, so
// the sky and particle programs may go unchecked even if they were never built.
GlRenderer::~GlRenderer() {
    auto dropTarget = [](RenderTarget& t) {
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.color) glDeleteTextures(1, &t.color);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        t = {};
    };
    if (frame_.fbo) dropTarget(frame_);
    for (auto& [n, t] : renderTextures_) dropTarget(t);
    for (auto& [k, m] : meshes_) dropBuffers(m);
    // A name that failed to load is stored with white_ itself. Skipping it here avoids deleting
    // that texture once per failed name; it goes once, further down.
    for (auto& [n, t] : textures_)
        if (t != white_) glDeleteTextures(1, &t);
    for (auto& pg : glyphPages_) glDeleteTextures(1, &pg.texture);
    for (unsigned t : {shadowTexture_, boneTexture_})
        if (t) glDeleteTextures(1, &t);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteVertexArrays(1, &skyVao_);
    for (ScenePrograms* p : {&lit_, &unshadowed_, &depth_}) dropScenePrograms(*p);
    glDeleteProgram(skyProgram_);
    glDeleteTextures(1, &white_);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteBuffers(1, &uiVbo_);
    glDeleteBuffers(1, &particleVbo_);
    glDeleteVertexArrays(1, &uiVao_);
    glDeleteVertexArrays(1, &particleVao_);
    glDeleteProgram(uiProgram_);
    glDeleteProgram(particleProgram_);
}

// Returns t with at least the given size of one by one pixel, building or resizing it when needed.
// A resize keeps the same GL names, so a colour texture already handed out by texture() stays
// valid. When the size already matches nothing is bound, so callers bind the frame buffer
// themselves.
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
    // The texture has a single level, and GL's default minifying filter expects a full mip chain;
    // without this line it would be incomplete and sample as black.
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

// Must run before the frame's cameras and UI. Stale meshes go first, while no batch is being
// collected or drawn. Drawing into the window means frame buffer 0, so an offscreen target left
// from an earlier frame is freed; otherwise target() keeps or resizes the offscreen one.
void GlRenderer::beginFrame(int width, int height, bool intoWindow) {
    dropUnusedMeshes();
    if (intoWindow) {
        if (frame_.fbo) {
            glDeleteFramebuffers(1, &frame_.fbo);
            glDeleteTextures(1, &frame_.color);
            glDeleteRenderbuffers(1, &frame_.depth);
        }
        // The zeros mark the window: the destructor and target() both look at fbo to see whether
        // there is anything of ours to free or reuse.
        frame_ = {0, 0, 0, std::max(width, 1), std::max(height, 1)};
    } else {
        target(frame_, width, height);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, frame_.fbo);
    glViewport(0, 0, frame_.width, frame_.height);
    // glClear obeys both the scissor rectangle and the depth mask, so each is reset before it;
    // otherwise part of the last frame could remain.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

namespace {

// The next level of a mip chain: each texel the mean of the two by two it covers (one row or column at an odd
// edge folds into its neighbour's mean). Done here rather than by glGenerateMipmap, which on the software
// renderer compiles a blit shader on first use: a tenth of a second of a cold start.
std::vector<uint8_t> halved(const uint8_t* rgba, int w, int h, int& outW, int& outH) {
    outW = std::max(1, w / 2);
    outH = std::max(1, h / 2);
    std::vector<uint8_t> out(static_cast<size_t>(outW) * static_cast<size_t>(outH) * 4);
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            // The clamps matter when a side has shrunk to one texel: for w = 1 both x0 and x1 are
            // 0, so the texel counts twice and the mean stays right. A 4 by 1 level thus becomes 2
            // by 1.
            const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            auto texel = [&](int tx, int ty, size_t c) {
                return static_cast<int>(rgba[static_cast<size_t>(ty * w + tx) * 4 + c]);
            };
            // Adding 2 before dividing by 4 rounds to nearest: values 1, 1, 2, 2 sum to 6 and give
            // 2, where plain division would give 1 and darken each level a little.
            for (size_t c = 0; c < 4; ++c)
                out[static_cast<size_t>(y * outW + x) * 4 + c] = static_cast<uint8_t>(
                    (texel(x0, y0, c) + texel(x1, y0, c) + texel(x0, y1, c) + texel(x1, y1, c) + 2) / 4);
        }
    return out;
}

}  // namespace

// Makes a repeating RGBA texture with a full mip chain and returns its name, which the caller
// owns. The texture is left bound to the active unit.
unsigned GlRenderer::upload(const unsigned char* rgba, int w, int h) {
    // The software renderer compiles a draw's pixel code anew for each kind of texture it samples (a power
    // of two or not, one level or a chain): with one kind for all, every textured draw shares that code. A
    // single texel is stored as two by two, which has a level below it; the content's textures are powers
    // of two.
    std::array<uint8_t, 16> single{};
    if (w == 1 && h == 1) {
        // i % 4 repeats the one RGBA texel four times. The array lives outside this block because
        // rgba points into it until the first level has been sent and halved.
        for (size_t i = 0; i < single.size(); ++i) single[i] = rgba[i % 4];
        rgba = single.data();
        w = h = 2;
    }
    unsigned id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    std::vector<uint8_t> level;
    // Goes down to one by one, as GL demands of a complete chain: 8 by 2 is followed by 4 by 1, 2
    // by 1 and 1 by 1. w and h are used up on the way.
    for (int lod = 1; w > 1 || h > 1; ++lod) {
        int nw = 0, nh = 0;
        // level is both source and destination. That works because halved fills a new vector and
        // returns it before the old one is replaced.
        level = halved(lod == 1 ? rgba : level.data(), w, h, nw, nh);
        glTexImage2D(GL_TEXTURE_2D, lod, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        w = nw;
        h = nh;
    }
    // One mip level per sample: half the texel reads of blending two, and no seam shows on the city's art.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Repeating lets a material's textureScale above 1 tile the image; render targets and glyph
    // pages clamp instead.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return id;
}

// The reset to zero matters: gpuMesh takes a nonzero vao to mean that buffers exist.
void GlRenderer::dropBuffers(GpuMesh& g) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
    g = {};
}

// The caches are keyed by raw mesh address and hold weak pointers, so they never keep a mesh
// alive. Once a mesh is gone, its batches and buffers are dropped here. batches_ has no handle of
// its own, so its entry goes together with the matching one in batchMeshes_.
void GlRenderer::dropUnusedMeshes() {
    std::erase_if(batchMeshes_, [this](const auto& b) {
        if (!b.second.expired()) return false;
        batches_.erase(b.first);
        return true;
    });
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (!it->second.source.expired()) {
            ++it;
            continue;
        }
        dropBuffers(it->second);
        it = meshes_.erase(it);
    }
}

// Returns the mesh's GPU buffers, uploading them on first use. The reference points into meshes_.
// An upload leaves no vertex array bound and instanceVbo_ as the array buffer, so callers bind
// what they need afterwards.
GlRenderer::GpuMesh& GlRenderer::gpuMesh(const std::shared_ptr<const MeshData>& mesh) {
    GpuMesh& g = meshes_[mesh.get()];
    // A mesh freed since its upload may have left its address to this one.
    if (g.vao && g.source.lock() == mesh) return g;
    if (g.vao) dropBuffers(g);
    g.source = mesh;
    // A mesh whose arrays went to another context's GPU reads them again, for as long as this upload.
    std::shared_ptr<const MeshData> arrays = mesh;
    // On failure an empty mesh is uploaded in place of the real one. It has no indices and draws
    // nothing, and since it is cached like any other, the warning comes once per upload and not
    // once per frame.
    if (mesh->released()) {
        try {
            arrays = mesh->reload();
        } catch (const std::exception& e) {
            logWarning("a mesh cannot be read again, so it is not drawn: {}", e.what());
            arrays = std::make_shared<const MeshData>();
        }
    }
    const MeshData& m = *arrays;
    // Compact on the GPU side, where a software renderer keeps it in our memory: 28 bytes a vertex instead of
    // 48 (normals in 10 bits a component, colours in 8), and 16 more for a skin (joints and weights in 16).
    const bool skinned = m.skinned();
    // Position 12 bytes, packed normal 4, texture coordinates 8 and colour 4 make 28; a skin adds
    // four joints and four weights of 2 bytes each, so 44. The offsets in the copies and attribute
    // pointers below follow the same layout.
    const size_t stride = skinned ? 44 : 28;
    std::vector<uint8_t> verts(m.positions.size() * stride);
    auto unorm = [](float v, float scale) { return std::lround(std::clamp(v, 0.0f, 1.0f) * scale); };
    // Maps -1..1 to a signed 10-bit number in two's complement. -1 becomes -511, which the mask
    // turns into 513; without the mask its high bits would spill over the components packed above
    // it.
    auto snorm10 = [](float v) {
        return static_cast<uint32_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 511.0f)) & 0x3FFu;
    };
    for (size_t i = 0; i < m.positions.size(); ++i) {
        uint8_t* out = &verts[i * stride];
        // Normals, texture coordinates and colours may be missing or shorter than the positions.
        // The gaps are filled with straight up, zero and white, and white leaves the instance's
        // colour unchanged in the shader.
        const Vec3 n = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
        const Vec2 t = i < m.uvs.size() ? m.uvs[i] : Vec2(0);
        const Color c = i < m.colors.size() ? m.colors[i] : Color::white();
        const uint32_t normal = snorm10(n.x) | snorm10(n.y) << 10 | snorm10(n.z) << 20;
        const uint8_t rgba[4] = {static_cast<uint8_t>(unorm(c.r, 255)), static_cast<uint8_t>(unorm(c.g, 255)),
                                 static_cast<uint8_t>(unorm(c.b, 255)),
                                 static_cast<uint8_t>(unorm(c.a, 255))};
        std::memcpy(out, &m.positions[i], 12);
        std::memcpy(out + 12, &normal, 4);
        std::memcpy(out + 16, &t, 8);
        std::memcpy(out + 24, rgba, 4);
        // Unlike the streams above, joints and weights have no default: a skinned mesh must carry
        // one of each per position.
        if (skinned) {
            const Vec4& w = m.weights[i];
            const uint16_t skin[8] = {m.joints[i].x,
                                      m.joints[i].y,
                                      m.joints[i].z,
                                      m.joints[i].w,
                                      static_cast<uint16_t>(unorm(w.x, 65535)),
                                      static_cast<uint16_t>(unorm(w.y, 65535)),
                                      static_cast<uint16_t>(unorm(w.z, 65535)),
                                      static_cast<uint16_t>(unorm(w.w, 65535))};
            std::memcpy(out + 28, skin, 16);
        }
    }
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size()), verts.data(), GL_STATIC_DRAW);
    auto attrib = [&](GLuint loc, int size, GLenum type, bool normalized, size_t offset) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, size, type, normalized ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<void*>(offset));
    };
    attrib(0, 3, GL_FLOAT, false, 0);
    // This packed type must be declared with four components. The shader takes three and drops the
    // last, the 2 bits left at zero. Its x sits in the lowest bits, which matches the shifts used
    // to build normal.
    attrib(1, 4, GL_INT_2_10_10_10_REV, true, 12);
    attrib(2, 2, GL_FLOAT, false, 16);
    attrib(kColorAttrib, 4, GL_UNSIGNED_BYTE, true, 24);
    if (skinned) {
        // Joints are not normalised, so they reach the shader as whole numbers to index with;
        // weights are, so 65535 arrives as 1.0.
        attrib(10, 4, GL_UNSIGNED_SHORT, false, 28);
        attrib(11, 4, GL_UNSIGNED_SHORT, true, 36);
    }
    // The index buffer binding belongs to the vertex array, so it is made while g.vao is bound and
    // is restored whenever that is bound again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    // With 65536 vertices the highest index is 65535, the largest that 16 bits hold. One vertex
    // more needs 32-bit indices.
    if (m.positions.size() <= 65536) {
        const std::vector<uint16_t> shortIndices(m.indices.begin(), m.indices.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shortIndices.size() * sizeof(uint16_t)),
                     shortIndices.data(), GL_STATIC_DRAW);
        g.indexType = GL_UNSIGNED_SHORT;
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)),
                     m.indices.data(), GL_STATIC_DRAW);
        g.indexType = GL_UNSIGNED_INT;
    }
    // The instance attributes of each mesh point at one shared buffer. drawBatches refills it
    // before each instanced draw under the same name, so these pointers stay right.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (GLuint i = 0; i < kInstanceAttribs; ++i) {
        GLuint loc = kInstanceAttrib + i;
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, kInstanceFloats * sizeof(float),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(i * 4 * sizeof(float))));
        // Steps the attribute once per instance instead of once per vertex.
        glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
    // Read before the arrays are released below, since m may refer to the very mesh that gives
    // them up.
    g.indexCount = static_cast<int>(m.indices.size());
    // A mesh that can be read again leaves memory once the GPU has it: nothing else reads its arrays. Its
    // loader made it as a plain MeshData, shared as const.
    if (mesh->reload) const_cast<MeshData&>(*mesh).releaseArrays();
    return g;
}

// Finds a texture by name, in order: camera targets, names seen before, embedded images, files.
// Camera targets come before the cache on purpose: a name looked up before its camera first drew
// is cached as white, and still switches to the target once that exists.
unsigned GlRenderer::texture(const std::string& name) {
    if (name.empty()) return white_;
    if (auto rt = renderTextures_.find(name); rt != renderTextures_.end()) return rt->second.color;
    if (auto it = textures_.find(name); it != textures_.end()) return it->second;
    unsigned id = white_;
    if (auto image = embeddedImage(name)) {
        textures_[name] = id = upload(image->rgba.data(), image->width, image->height);
        return id;
    }
    // "road.png", or "road" for the first of road.png and road.jpg.
    auto file = content().find("textures/" + name);
    for (const char* ext : {".png", ".jpg"})
        if (!file) file = content().find("textures/" + name + ext);
    int w = 0, h = 0, n = 0;
    // The 4 makes stb_image return RGBA whatever the file holds, which is the layout upload
    // expects.
    unsigned char* px = file ? stbi_load(file->c_str(), &w, &h, &n, 4) : nullptr;
    if (!px) {
        logWarning(
            "texture \"{}\" {}; drawing it white", name,
            file ? std::string("cannot be read: ") + stbi_failure_reason() : "is not under content/textures");
    } else {
        id = upload(px, w, h);
        stbi_image_free(px);
    }
    // Failures are stored too, as white_, so a missing file is searched for and reported once.
    textures_[name] = id;
    return id;
}

namespace {

// A light's view of the part of the camera's view that shows shadows: an orthographic box around that slice,
// moved in whole shadow texels so the edges of shadows do not crawl as the camera moves.
Mat4 fittedSunMatrix(const Camera& cam, float aspect, const Vec3& sunDir) {
    // The near distance is kept above zero so the slice's near corners do not all collapse into
    // the eye.
    const float nearZ = std::max(cam.nearClip, 1e-3f);
    const float farZ = std::min(cam.farClip, kShadowDistance);
    const Transform& t = cam.transform();
    // Half the height and width of the view at distance 1. At a 60 degree field of view ty is
    // 0.577, so 50 m away the corners lie 28.9 m above and below the middle.
    const float ty = std::tan(glm::radians(cam.fieldOfView) * 0.5f), tx = ty * aspect;
    Vec3 centre(0);
    Vec3 corners[8];
    int k = 0;
    for (float d : {nearZ, farZ})
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                corners[k] =
                    t.position() + t.forward() * d + t.right() * (sx * tx * d) + t.up() * (sy * ty * d);
                centre += corners[k++];
            }
    centre /= 8.0f;
    // The box is sized by a sphere around the corners, not by the corners themselves: its size
    // then stays the same however the camera turns. Rounding up absorbs small float differences,
    // which would otherwise change the size of a shadow texel from frame to frame.
    float radius = 0;
    for (const Vec3& c : corners) radius = std::max(radius, glm::length(c - centre));
    radius = std::ceil(radius);
    // lookAt has no answer when the view direction is parallel to up, so a sun almost straight
    // overhead uses another axis.
    const Vec3 up = std::abs(sunDir.y) > 0.99f ? vec3::forward : vec3::up;
    // Looking from the origin makes this a pure rotation. The texel grid then stays fixed in the
    // world while the camera moves, which the snapping below depends on.
    Mat4 view = glm::lookAt(Vec3(0), sunDir, up);
    Vec3 c = Vec3(view * Vec4(centre, 1));
    const float texel = 2 * radius / static_cast<float>(kShadowSize);
    // With a radius of 64 m a texel is 128 / 1024 = 0.125 m, and a centre at 10.3 m moves to
    // 10.25. Depth needs no snapping, as it does not move shadow edges.
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    // Casters up to 150 m toward the sun from the slice still throw their shadow into it.
    const Mat4 proj = glm::ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius, -c.z - radius - 150,
                                 -c.z + radius);
    return proj * view;
}

}  // namespace

// Fills batches_ with the renderers this camera can see and bones_ with the joints of the skinned
// ones. The vectors are emptied but their keys stay, so memory is reused between frames;
// drawBatches skips the empty ones.
void GlRenderer::collect(const Camera& cam, const Frustum& frustum, const Vec3& eye, float pixelsPerUnit) {
    for (auto& [k, v] : batches_) v.clear();
    bones_.clear();
    for (MeshRenderer* r : MeshRenderer::all()) {
        if (!r->isActiveAndEnabled() || r->object().destroyed() ||
            !cam.cullingMask.contains(r->object().layer()))
            continue;
        const Bounds b = r->bounds();
        if (!frustumIntersects(frustum, b) || tooFarToSee(b, eye, pixelsPerUnit)) continue;
        auto mesh = r->meshDataSeenFrom(eye);
        if (!mesh || mesh->triangleCount() == 0) continue;
        const Material& m = r->effectiveMaterial();
        const bool skinned = r->skinned() && mesh->skinned();
        // Instances that share mesh, texture and blending can go in one draw. An alpha under 0.999
        // counts as blended, which puts the instance in the second pass of drawCamera.
        auto key = std::make_tuple(mesh.get(), texture(m.texture), m.color.a < 0.999f);
        auto& list = batches_[key];
        // The key holds a bare address, so a weak handle is kept beside it. Renewing it with the
        // first instance of each collection keeps it true even if the address has passed to a new
        // mesh.
        if (list.empty()) batchMeshes_[key] = mesh;
        int firstJoint = 0;
        if (skinned) {
            // Taken before the palette is appended, so it is the index of this instance's first
            // joint; the shader adds each vertex's joint number to it.
            firstJoint = static_cast<int>(bones_.size());
            r->appendSkinPalette(bones_);
        }
        // Distance to the nearest point of the bounding box, zero when the eye is inside. For an
        // eye 10 to the side of a centre with extent 2 it is 8. Measuring to the centre instead
        // would place large objects too far back.
        const float distance = glm::length(glm::max(glm::abs(eye - b.center) - b.extents, Vec3(0)));
        putInstance(list, r->transform().localToWorld(), m, firstJoint, distance);
    }
}

// Packs bones_ into a float texture, three texels per joint and 256 joints per row, as joint() in
// kLitVertex reads it. 300 joints take (300 + 255) / 256 = 2 rows. Has to run after the joints are
// collected and before the batches are drawn.
void GlRenderer::uploadBones() {
    if (bones_.empty()) return;
    const int perRow = 256;
    const int rows = static_cast<int>((bones_.size() + perRow - 1) / perRow);
    boneTexels_.assign(static_cast<size_t>(rows) * perRow * 3 * 4, 0.0f);
    for (size_t b = 0; b < bones_.size(); ++b) {
        const Mat4& m = bones_[b];
        float* out = &boneTexels_[b * 12];
        // Matrices are stored by column, so m[col][row] writes them out by row. The fourth row is
        // left out because it is always 0, 0, 0, 1 for such a transform, and the shader puts it
        // back.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col) out[row * 4 + col] = m[col][row];
    }
    // Unit 2 is where bindSamplerUnits points uBones. Unit 0 is made active again at the end,
    // since the rest of the drawing code binds its textures to whichever unit is active.
    glActiveTexture(GL_TEXTURE2);
    if (!boneTexture_) {
        glGenTextures(1, &boneTexture_);
        glBindTexture(GL_TEXTURE_2D, boneTexture_);
        // Joints must be read exactly and never blended with their neighbours. The texture also
        // has one level only, so a mip filter would leave it incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glBindTexture(GL_TEXTURE_2D, boneTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, perRow * 3, rows, 0, GL_RGBA, GL_FLOAT, boneTexels_.data());
    glActiveTexture(GL_TEXTURE0);
}

// Draws the collected batches of one kind, opaque or blended. depthOnly selects the shadow map's
// programs and skips textures and sorting; shadowed chooses between the two lit sets, and the
// chosen one must already be built, with its scene uniforms set by drawCamera. Only the view
// matrix is set here, because it differs between the shadow map and the view.
void GlRenderer::drawBatches(bool blended, bool depthOnly, bool shadowed, const Mat4& viewProj,
                             bool instancing, RenderStats& stats) {
    // The shadow map only writes depth: its order is the batches' own.
    std::vector<std::pair<const BatchKey*, std::vector<float>*>> pass;
    std::vector<BatchRange> ranges;
    for (auto& [key, data] : batches_) {
        // Each pass sorts only its own batches: the other pass orders the rest its own way.
        if (data.empty() || std::get<2>(key) != blended) continue;
        // Whole records move in the sort. Each carries its own first joint, so an instance is
        // never parted from its pose.
        if (!depthOnly) sortInstances(data, kInstanceFloats, kInstanceDistance, !blended);
        // After sorting, the nearest and farthest instances sit at the two ends, in an order that
        // depends on the pass; taking the minimum and maximum gives the batch's range either way.
        const float first = data[kInstanceDistance],
                    last = data[data.size() - kInstanceFloats + kInstanceDistance];
        pass.emplace_back(&key, &data);
        ranges.push_back({std::min(first, last), std::max(first, last), std::get<2>(key)});
    }
    // Remembers the last vertex program, to skip repeated switches. It starts at 0 on each call
    // because the sky or another pass may have changed the program in between.
    unsigned bound = 0;
    for (size_t i : drawOrder(ranges, blended)) {
        const BatchKey& key = *pass[i].first;
        const std::vector<float>& data = *pass[i].second;
        // The handle is weak, so a mesh that has been freed since collection is skipped instead of
        // being read through the key's bare address.
        auto mesh = batchMeshes_[key].lock();
        if (!mesh) continue;
        const bool skinned = mesh->skinned();
        // The shadow map's programs stay whole: a separate vertex stage would compute every output for
        // a fragment stage that reads none.
        if (depthOnly && !depth_) depth_ = scenePrograms(kDepthFragment, "", false);
        const ScenePrograms& progs = depthOnly ? depth_ : shadowed ? lit_ : unshadowed_;
        const unsigned vertex = progs.vertex[skinned ? 1 : 0];
        if (vertex != bound) {
            glUseProgram(vertex);
            // With separate stages this still works, as the vertex stage is itself a program and
            // holds the matrix; it is in use only for long enough to take the uniform.
            glUniformMatrix4fv(uniform(vertex, "uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
            // A pipeline of stages draws only while no program is in use.
            if (progs.fragment) {
                glUseProgram(0);
                stages_.bind(progs.pipeline[skinned ? 1 : 0]);
            }
            bound = vertex;
        }
        // Comes before the bindings below, because a first use uploads the mesh and leaves no
        // vertex array bound.
        GpuMesh& g = gpuMesh(mesh);
        const int count = static_cast<int>(data.size() / kInstanceFloats);
        glBindVertexArray(g.vao);
        if (!depthOnly) glBindTexture(GL_TEXTURE_2D, std::get<1>(key));
        if (instancing) {
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
            // Replaces the whole store each time, so the driver need not wait for an earlier draw
            // that still reads the old contents.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                         GL_STREAM_DRAW);
            glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, g.indexType, nullptr, count);
            ++(depthOnly ? stats.shadowDrawCalls : stats.drawCalls);
        } else {
            // With its array switched off, an attribute takes the constant value set by
            // glVertexAttrib4fv for the whole draw. The same shaders thus work without instancing,
            // at one draw call per instance.
            for (GLuint a = 0; a < kInstanceAttribs; ++a) glDisableVertexAttribArray(kInstanceAttrib + a);
            for (int n = 0; n < count; ++n) {
                const float* inst = &data[static_cast<size_t>(n) * kInstanceFloats];
                for (GLuint a = 0; a < kInstanceAttribs; ++a)
                    glVertexAttrib4fv(kInstanceAttrib + a, inst + a * 4);
                glDrawElements(GL_TRIANGLES, g.indexCount, g.indexType, nullptr);
                ++(depthOnly ? stats.shadowDrawCalls : stats.drawCalls);
            }
            // Whether an array is on is stored in the mesh's vertex array, so it is put back for a
            // later instanced draw.
            for (GLuint a = 0; a < kInstanceAttribs; ++a) glEnableVertexAttribArray(kInstanceAttrib + a);
        }
        // Ten instances of a mesh with 36 indices add 10 * 36 / 3 = 120. The shadow pass counts
        // its draw calls but not its triangles.
        if (!depthOnly) stats.triangles += count * g.indexCount / 3;
    }
}

// Renders depth as the sun sees it. It overwrites batches_ and bones_, and leaves the shadow frame
// buffer and its viewport in place, so drawCamera runs it before binding its own output and
// collecting its own view.
void GlRenderer::drawShadowMap(const Camera& cam, const Mat4& sunViewProj, bool instancing,
                               RenderStats& stats) {
    if (!shadowFbo_) {
        glGenTextures(1, &shadowTexture_);
        glBindTexture(GL_TEXTURE_2D, shadowTexture_);
        // 16 bits: millimetres over the sun's box, and half the memory of 24.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Makes a sampler2DShadow lookup return the result of a comparison instead of the stored
        // depth; together with linear filtering, four such results are blended.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
        const GLenum none = GL_NONE;
        // There is no colour attachment, so drawing and reading colour are both switched off;
        // desktop GL may otherwise call the frame buffer incomplete.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("the shadow map's frame buffer is incomplete");
    }
    // Casters: everything opaque in the sun's box, seen by the camera or not.
    const Frustum sunFrustum = frustumFromMatrix(sunViewProj);
    for (auto& [k, v] : batches_) v.clear();
    bones_.clear();
    for (MeshRenderer* r : MeshRenderer::all()) {
        if (!r->isActiveAndEnabled() || r->object().destroyed() ||
            !cam.cullingMask.contains(r->object().layer()))
            continue;
        // Flat ground shades nothing but what lies under it: leaving it out spares filling the whole map.
        const Bounds b = r->bounds();
        // Extents are half sizes, so this leaves out whatever is under 2 cm tall. Transparent
        // materials cast no shadow.
        if (b.extents.y < 0.01f || r->effectiveMaterial().color.a < 0.999f ||
            !frustumIntersects(sunFrustum, b))
            continue;
        // Asks from the camera's position, not the sun's, so that an object casts the shadow of
        // the same mesh the view draws.
        auto mesh = r->meshDataSeenFrom(cam.transform().position());
        if (!mesh || mesh->triangleCount() == 0) continue;
        const Material& m = r->effectiveMaterial();
        // Depth needs no texture, so the key leaves it at 0 and renderers that differ only in
        // texture share a draw.
        auto key = std::make_tuple(mesh.get(), 0u, false);
        auto& list = batches_[key];
        if (list.empty()) batchMeshes_[key] = mesh;
        int firstJoint = 0;
        if (r->skinned() && mesh->skinned()) {
            firstJoint = static_cast<int>(bones_.size());
            r->appendSkinPalette(bones_);
        }
        putInstance(list, r->transform().localToWorld(), m, firstJoint);
    }
    uploadBones();
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);  // thin parts (leaves, signs) cast from both sides
    glDisable(GL_BLEND);
    // Pushes stored depths slightly away from the sun, more on slopes, so that lit surfaces do not
    // shadow themselves. It works along with the bias in kLitFragment, so tune the two together.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    drawBatches(false, true, false, sunViewProj, instancing, stats);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
}

// Fills the pixels the opaque world left empty, and so runs between the opaque and blended passes.
// Drawn after the blended ones it would cover them, as they leave no depth behind.
void GlRenderer::drawSky(const Mat4& viewProj, const Vec3& eye, const Vec3& sunDir, const Vec3& sunColor) {
    if (!skyProgram_) skyProgram_ = program(kSkyVertex, kSkyFragment);
    glUseProgram(skyProgram_);
    const Mat4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(uniform(skyProgram_, "uInverseViewProj"), 1, GL_FALSE, &inv[0][0]);
    glUniform3f(uniform(skyProgram_, "uEye"), eye.x, eye.y, eye.z);
    glUniform3f(uniform(skyProgram_, "uSunDir"), sunDir.x, sunDir.y, sunDir.z);
    glUniform3f(uniform(skyProgram_, "uSunColor"), sunColor.x, sunColor.y, sunColor.z);
    const Color& z = RenderSettings::skyColor;
    const Color& h = RenderSettings::skyHorizonColor;
    glUniform3f(uniform(skyProgram_, "uZenith"), z.r, z.g, z.b);
    glUniform3f(uniform(skyProgram_, "uHorizon"), h.r, h.g, h.b);
    glEnable(GL_DEPTH_TEST);
    // The sky's depth is exactly 1, the same as the cleared depth buffer, so a strict less-than
    // test would reject it everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // The vertex array is empty because the shader makes its own corners, but a core profile
    // refuses to draw without one bound.
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    // The blended pass that follows relies on culling and does not switch it on itself.
    glEnable(GL_CULL_FACE);
}

// Draws one camera into its part of the frame or into its own named texture. The order counts:
// shadow map, then output binding and clear, then collection, then opaque, sky, blended and
// particles, each relying on state or depth left by the ones before.
void GlRenderer::drawCamera(const Camera& cam, bool instancing, RenderStats& stats) {
    RenderTarget* out = &frame_;
    if (!cam.targetTexture.empty())
        out = &target(renderTextures_[cam.targetTexture], cam.targetWidth, cam.targetHeight);
    // The rectangle is in fractions of the output, from the bottom left as GL counts: 0.5 of 800
    // pixels starts at 400. Width and height are at least 1, which also keeps the aspect below
    // from dividing by zero.
    const int vx = static_cast<int>(cam.rect.x * static_cast<float>(out->width));
    const int vy = static_cast<int>(cam.rect.y * static_cast<float>(out->height));
    const int vw = std::max(1, static_cast<int>(cam.rect.z * static_cast<float>(out->width) + 0.5f));
    const int vh = std::max(1, static_cast<int>(cam.rect.w * static_cast<float>(out->height) + 0.5f));
    ++stats.cameras;

    // The camera's aspect follows what it draws into; a screen camera's pixels are the frame's.
    const float aspect = cam.aspect > 0 ? cam.aspect : static_cast<float>(vw) / static_cast<float>(vh);
    const Mat4 viewProj = cam.projectionMatrix(aspect) * cam.viewMatrix();
    const Frustum frustum = frustumFromMatrix(viewProj);
    const Vec3 eye = cam.transform().position();
    // Without a sun the colour stays black, so only ambient light is left and the direction has no
    // effect.
    Vec3 sunDir(0, -1, 0), sunColor(0);
    Light* sun = Light::sun();
    if (sun) {
        sunDir = glm::normalize(sun->transform().forward());
        sunColor = Vec3(sun->color.r, sun->color.g, sun->color.b) * sun->intensity;
    }

    // Shadows for perspective views of the world with a sun; small views into textures (the minimap) skip
    // them.
    const bool shadows =
        sun && sun->shadows && !cam.orthographic && cam.targetTexture.empty() && sunColor != Vec3(0);
    const Mat4 sunViewProj = shadows ? fittedSunMatrix(cam, aspect, sunDir) : Mat4(1);
    if (shadows) drawShadowMap(cam, sunViewProj, instancing, stats);

    glBindFramebuffer(GL_FRAMEBUFFER, out->fbo);
    glViewport(vx, vy, vw, vh);
    glScissor(vx, vy, vw, vh);
    // The viewport does not limit glClear but the scissor does. Without it, a camera covering part
    // of the frame would wipe out what the others drew.
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    if (cam.clearFlags == CameraClear::Color || cam.clearFlags == CameraClear::Sky) {
        glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b,
                     cam.backgroundColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.clearFlags == CameraClear::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    // Size on screen of one unit at distance 1: for a view 1080 pixels high and 60 degrees tall,
    // 540 / 0.577 is about 935. An orthographic view passes 0, as size there does not depend on
    // distance.
    const float pixelsPerUnit =
        cam.orthographic ? 0.0f
                         : static_cast<float>(vh) * 0.5f / std::tan(glm::radians(cam.fieldOfView) * 0.5f);
    collect(cam, frustum, eye, pixelsPerUnit);
    uploadBones();

    // Read from right to left: into the sun's clip space of -1..1, then halved and moved by 0.5
    // into 0..1, the range in which the shadow map is sampled and compared.
    const Mat4 shadowMatrix =
        glm::translate(Mat4(1), Vec3(0.5f)) * glm::scale(Mat4(1), Vec3(0.5f)) * sunViewProj;
    // Built for the first view without shadows. It has to exist before the uniforms are set below,
    // as drawBatches only picks it and does not build it.
    if (!shadows && !unshadowed_) unshadowed_ = scenePrograms(kLitFragment, "#define UNSHADOWED\n");
    const ScenePrograms& view = shadows ? lit_ : unshadowed_;
    // Every uniform goes to every stage; a stage without it ignores it.
    for (unsigned prog : {view.vertex[0], view.vertex[1], view.fragment}) {
        if (!prog) continue;
        glUseProgram(prog);
        glUniform3f(uniform(prog, "uEye"), eye.x, eye.y, eye.z);
        glUniformMatrix4fv(uniform(prog, "uShadowMatrix"), 1, GL_FALSE, &shadowMatrix[0][0]);
        // Shadows fade over the last fifth: with a far clip of 1000 m they start to weaken at 40 m
        // and are gone at 50.
        const float fadeEnd = shadows ? std::min(cam.farClip, kShadowDistance) : 0.0f;
        glUniform2f(uniform(prog, "uShadowFade"), fadeEnd * 0.8f, fadeEnd);
        glUniform3f(uniform(prog, "uSunDir"), sunDir.x, sunDir.y, sunDir.z);
        glUniform3f(uniform(prog, "uSunColor"), sunColor.x, sunColor.y, sunColor.z);
        const Color& amb = RenderSettings::ambientLight;
        glUniform3f(uniform(prog, "uAmbient"), amb.r, amb.g, amb.b);
        // The shader uses 0 for no fog, so the enum's values move up by one; their order must stay
        // linear, exponential, squared exponential.
        int fogMode = RenderSettings::fog ? static_cast<int>(RenderSettings::fogMode) + 1 : 0;
        glUniform1i(uniform(prog, "uFogMode"), fogMode);
        const Color& fc = RenderSettings::fogColor;
        glUniform3f(uniform(prog, "uFogColor"), fc.r, fc.g, fc.b);
        glUniform3f(uniform(prog, "uFog"), RenderSettings::fogStartDistance, RenderSettings::fogEndDistance,
                    RenderSettings::fogDensity);
    }
    // Unit 1 is where bindSamplerUnits points uShadow. Unit 0 is made active again for the
    // material textures that drawBatches binds.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_ ? shadowTexture_ : 0);
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the view flips z, so outward faces wind clockwise on screen
    for (int pass = 0; pass < 2; ++pass) {
        const bool blended = pass == 1;
        if (blended) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // Blended surfaces are still tested against the opaque world, but write no depth, so
            // one does not hide another that is drawn after it.
            glDepthMask(GL_FALSE);
        } else {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
        drawBatches(blended, false, shadows, viewProj, instancing, stats);
        // The sky after the opaque world, on the far plane, so only the pixels it shows are shaded.
        if (!blended && cam.clearFlags == CameraClear::Sky) {
            drawSky(viewProj, eye, sunDir, sunColor);
            ++stats.drawCalls;
        }
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Relies on the depth test and scissor still being on: particles are hidden by the world and
    // stay inside this camera's rectangle.
    drawParticles(cam, viewProj, stats);
    glDisable(GL_SCISSOR_TEST);
}

// Builds ground marks, particles and light glows as world-space triangles in one array and draws
// them with a single call. They blend in the order they were added, with no sorting by distance.
void GlRenderer::drawParticles(const Camera& cam, const Mat4& viewProj, RenderStats& stats) {
    particleVerts_.clear();
    const Vec3 right = cam.transform().right(), up = cam.transform().up();
    const Vec2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    auto quad = [&](const Vec3* corners, const Vec2* uv, const Color& c) {
        // Splits the quad along the diagonal from corner 0 to corner 2, so corners must be given
        // in order around the edge.
        for (int i : {0, 1, 2, 0, 2, 3})
            particleVerts_.push_back(
                {corners[i].x, corners[i].y, corners[i].z, uv[i].x, uv[i].y, c.r, c.g, c.b, c.a});
    };
    // size is the full width, hence the halves. Built from the camera's own right and up, the
    // square always faces it.
    auto billboard = [&](const Vec3& at, float size, const Color& c) {
        Vec3 r = right * (size * 0.5f), u = up * (size * 0.5f);
        const Vec3 corners[4] = {at - r - u, at + r - u, at + r + u, at - r + u};
        quad(corners, square, c);
    };
    // Ground marks first, under whatever smoke rises over them. Across a mark its texture coordinates run
    // 0..1 with v at the middle: the particle shader's round falloff becomes a soft-edged stripe.
    const Vec2 stripe[4] = {{0, 0.5f}, {1, 0.5f}, {1, 0.5f}, {0, 0.5f}};
    for (GroundMarks* m : GroundMarks::all()) {
        if (!m->isActiveAndEnabled() || !cam.cullingMask.contains(m->object().layer())) continue;
        const auto& quads = m->quads();
        for (size_t i = 0; i < quads.size(); ++i) {
            Color c = quads[i].color;
            c.a *= m->opacity(i);
            quad(quads[i].corners.data(), stripe, c);
        }
    }
    for (ParticleEffect* e : ParticleEffect::all()) {
        if (!e->isActiveAndEnabled() || e->particles().empty() ||
            !cam.cullingMask.contains(e->object().layer()))
            continue;
        // Keeps the age ratio finite for an effect whose lifetime is zero.
        const float life = std::max(e->lifetime, 1e-3f);
        for (const auto& p : e->particles())
            billboard(p.position, e->size, lerp(e->color, e->endColor, p.age / life));
    }
    for (Light* l : Light::all()) {
        if (l->kind != LightKind::Point || !l->isActiveAndEnabled() || l->intensity <= 0 ||
            !cam.cullingMask.contains(l->object().layer()))
            continue;
        // A point light shows as a round glow as wide as its range, so it reaches half the range
        // to each side.
        Color c = l->color;
        c.a = l->glowOpacity();
        billboard(l->transform().position(), l->range, c);
    }
    if (particleVerts_.empty()) return;
    if (!particleProgram_) particleProgram_ = program(kParticleVertex, kParticleFragment);
    glUseProgram(particleProgram_);
    glUniformMatrix4fv(uniform(particleProgram_, "uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // Marks and billboards may wind either way on screen, and culling would drop some of them.
    // drawCamera turns it on again for the next view.
    glDisable(GL_CULL_FACE);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleVerts_.size() * sizeof(ParticleVertex)),
                 particleVerts_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(particleVerts_.size()));
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(particleVerts_.size() / 3);
    glBindVertexArray(0);
    // Left off, this would also stop the next glClear from clearing depth.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Sends the waiting quads and empties the list; with none waiting it does nothing. It expects the
// UI program, vertex array and buffer that drawUi has bound. The texture is bound here and not
// when chosen, so loading an image or placing an atlas in between does no harm.
void GlRenderer::flushUi(RenderStats& stats) {
    if (uiVerts_.empty()) return;
    glUniform1i(uniform(uiProgram_, "uMode"), uiMode_);
    glBindTexture(GL_TEXTURE_2D, uiTexture_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVerts_.size() * sizeof(UiVertex)),
                 uiVerts_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiVerts_.size()));
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(uiVerts_.size() / 3);
    uiVerts_.clear();
}

// Call before adding vertices that use the texture. Those already waiting belong to the old
// texture or mode, so they are drawn before the switch.
void GlRenderer::useUiTexture(unsigned texture, int mode, RenderStats& stats) {
    if (texture == uiTexture_ && mode == uiMode_) return;
    flushUi(stats);
    uiTexture_ = texture;
    uiMode_ = mode;
}

// Coordinates are pixels with y down. Texture coordinates are cut in proportion: a quad from 0 to
// 100 clipped at 25, with u from 0 to 1, starts at u = 0.25, so the image is trimmed and not
// squeezed.
void GlRenderer::pushUiQuad(Box q, Box uv, const Color& c, const Box& clip) {
    // Cut to the clip on the CPU, so items with different clips still share one draw.
    const Box in{std::max(q.x0, clip.x0), std::max(q.y0, clip.y0), std::min(q.x1, clip.x1),
                 std::min(q.y1, clip.y1)};
    // Also drops quads with no width or height, which keeps the divisions below from dividing by
    // zero.
    if (in.x0 >= in.x1 || in.y0 >= in.y1) return;
    auto u = [&](float x) { return uv.x0 + (x - q.x0) / (q.x1 - q.x0) * (uv.x1 - uv.x0); };
    auto v = [&](float y) { return uv.y0 + (y - q.y0) / (q.y1 - q.y0) * (uv.y1 - uv.y0); };
    const UiVertex a{in.x0, in.y0, u(in.x0), v(in.y0), c.r, c.g, c.b, c.a},
        b{in.x1, in.y0, u(in.x1), v(in.y0), c.r, c.g, c.b, c.a},
        d{in.x1, in.y1, u(in.x1), v(in.y1), c.r, c.g, c.b, c.a},
        e{in.x0, in.y1, u(in.x0), v(in.y1), c.r, c.g, c.b, c.a};
    uiVerts_.insert(uiVerts_.end(), {a, b, d, a, d, e});
}

void GlRenderer::addGlyphPage(int side) {
    // Each page keeps a white corner, so plain images can draw from it.
    GlyphPage pg;
    pg.side = side;
    glGenTextures(1, &pg.texture);
    glBindTexture(GL_TEXTURE_2D, pg.texture);
    std::vector<unsigned char> clear(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
    // Four by four and not a single texel, so that linear filtering at (2, 2), where drawUi
    // samples it, reads white alone.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) clear[static_cast<size_t>(y * side + x)] = 255;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, side, side, 0, GL_RED, GL_UNSIGNED_BYTE, clear.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The first atlas starts to the right of the white block, and the first shelf is at least 6
    // high so that the next one starts below it.
    pg.x = 6;
    pg.shelf = 6;
    glyphPages_.push_back(pg);
}

// Copies an atlas to a page the first time and remembers the place by the atlas's address. Font
// keeps each atlas behind a unique_ptr, so the address holds while other sizes are added. The
// pixels are copied once; later changes to an atlas would not show.
GlRenderer::GlyphPlace GlRenderer::placeAtlas(const Font::Atlas& atlas) {
    if (auto it = placed_.find(&atlas); it != placed_.end()) return it->second;
    // Shelves on pages.
    if (glyphPages_.empty()) addGlyphPage(kGlyphPage);
    const int w = atlas.width + 2, h = atlas.height + 2;  // a texel of air between atlases
    GlyphPage* pg = &glyphPages_.back();
    // No room left on this shelf: the next one starts below its tallest atlas. Earlier shelves and
    // pages are not tried again.
    if (pg->x + w > pg->side) {
        pg->y += pg->shelf;
        pg->x = 0;
        pg->shelf = 0;
    }
    if (pg->y + h > pg->side || w > pg->side) {
        // An atlas larger than a normal page gets one of its own size: 1200 texels plus 2 of air
        // plus the 6 at the start make 1208. pg is fetched again because adding a page may move
        // the vector.
        addGlyphPage(std::max(kGlyphPage, std::max(w, h) + 6));
        pg = &glyphPages_.back();
    }
    const GlyphPlace place{static_cast<int>(glyphPages_.size() - 1), pg->x + 1, pg->y + 1};
    glBindTexture(GL_TEXTURE_2D, pg->texture);
    // Single-channel rows can have any width, and GL's default of rows aligned to 4 bytes would
    // skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, place.x, place.y, atlas.width, atlas.height, GL_RED, GL_UNSIGNED_BYTE,
                    atlas.alpha.data());
    pg->x += w;
    pg->shelf = std::max(pg->shelf, h);
    placed_[&atlas] = place;
    return place;
}

// Breaks the text into lines, places them by the item's alignment and adds one quad per visible
// glyph. The atlas is placed before page is taken, since placing may add a page and move the
// vector.
void GlRenderer::drawText(const UiDrawItem& item, const Box& clip, RenderStats& stats) {
    Font& font = Font::named(item.font);
    const int px = std::max(1, static_cast<int>(item.fontSize + 0.5f));
    const Font::Atlas& atlas = font.atlas(px);
    const GlyphPlace place = placeAtlas(atlas);
    const GlyphPage& page = glyphPages_[static_cast<size_t>(place.page)];
    useUiTexture(page.texture, 1, stats);
    const float side = static_cast<float>(page.side);
    // Code points missing from the atlas show as a question mark. The atlas must contain that one,
    // as at() throws without it.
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
        // With glyphs 10 wide and a width of 40, "aa bb" overflows at the second b: the line is
        // cut to "aa", the space is dropped, and "b" moves to a new line, which then takes the
        // second b. A word with no space before it on its line is not broken and runs over.
        if (item.wrap && cp != ' ' && lineWidth + advance > item.rect.width && lastSpace >= 0) {
            std::vector<int> rest(line.begin() + lastSpace + 1, line.end());
            line.resize(static_cast<size_t>(lastSpace));
            // This may move the lines in memory, so `line` must not be used after it; the code
            // below goes through lines.back().
            lines.push_back(std::move(rest));
            lineWidth = 0;
            for (int c : lines.back()) lineWidth += glyph(c).advance;
            lastSpace = -1;
        }
        if (cp == ' ') lastSpace = static_cast<int>(lines.back().size());
        lines.back().push_back(cp);
        lineWidth += advance;
    }
    // The descent is subtracted because it is negative below the baseline, as stb_truetype reports
    // it: 12 - (-3) + 0 = 15.
    const float lineH = atlas.ascent - atlas.descent + atlas.lineGap;
    const float total = lineH * static_cast<float>(lines.size());
    const int a = static_cast<int>(item.alignment);
    // Alignments count row by row through a three by three grid, left to right and top to bottom:
    // 5 gives column 2 and row 1, right and middle.
    const int col = a % 3, row = a / 3;
    const float top = static_cast<float>(frame_.height) - (item.rect.y + item.rect.height);
    float y = top + (row == 0 ? 0 : row == 1 ? (item.rect.height - total) * 0.5f : item.rect.height - total);
    const float aw = static_cast<float>(atlas.width), ah = static_cast<float>(atlas.height);
    for (auto& line : lines) {
        float width = 0;
        for (int cp : line) width += glyph(cp).advance;
        float x = item.rect.x + (col == 0   ? 0
                                 : col == 1 ? (item.rect.width - width) * 0.5f
                                            : item.rect.width - width);
        // Lines start on whole pixels, so glyph texels meet screen pixels one to one and the text
        // stays sharp.
        const float baseline = std::round(y + atlas.ascent);
        x = std::round(x);
        for (int cp : line) {
            const Font::Glyph& gl = glyph(cp);
            // Glyphs without ink, such as the space, only move the pen.
            if (gl.x1 > gl.x0)
                pushUiQuad({x + gl.x0, baseline + gl.y0, x + gl.x1, baseline + gl.y1},
                           {(static_cast<float>(place.x) + gl.u0 * aw) / side,
                            (static_cast<float>(place.y) + gl.v0 * ah) / side,
                            (static_cast<float>(place.x) + gl.u1 * aw) / side,
                            (static_cast<float>(place.y) + gl.v1 * ah) / side},
                           item.color, clip);
            x += gl.advance;
        }
        y += lineH;
    }
}

// Adds its triangles straight to uiVerts_, unclipped, so drawUi must already have chosen the
// texture and handles the clip itself. solidUv, when given, replaces the item's texture
// coordinates with the white spot.
void GlRenderer::drawRadial(const UiDrawItem& item, bool renderTexture, const Vec2* solidUv) {
    // A clockwise sweep from the top: a fan from the centre through the rectangle's edge, corners included.
    const float top = static_cast<float>(frame_.height) - (item.rect.y + item.rect.height);
    const float cx = item.rect.x + item.rect.width * 0.5f, cy = top + item.rect.height * 0.5f;
    const float hw = item.rect.width * 0.5f, hh = item.rect.height * 0.5f;
    const float sweep = clamp01(item.fillAmount) * 2 * kPi;
    std::vector<float> angles;
    for (int i = 0; i <= 64; ++i) angles.push_back(sweep * static_cast<float>(i) / 64.0f);
    // Angle from straight up to the top right corner, 45 degrees for a square. The corners inside
    // the sweep become points of the fan; without them a slice would cut straight across a corner.
    const float corner = std::atan2(hw, hh);
    for (float c : {corner, kPi - corner, kPi + corner, 2 * kPi - corner})
        if (c < sweep) angles.push_back(c);
    std::sort(angles.begin(), angles.end());
    auto edge = [&](float ang) {
        float sx = std::sin(ang), sy = -std::cos(ang);  // screen y runs down
        // The ray meets a vertical side after hw / |sx| and a horizontal one after hh / |sy|; the
        // nearer is the rectangle's edge. The large value stands for a side the ray runs parallel
        // to and avoids dividing by zero.
        float t = std::min(std::abs(sx) > 1e-6f ? hw / std::abs(sx) : 1e9f,
                           std::abs(sy) > 1e-6f ? hh / std::abs(sy) : 1e9f);
        return Vec2(cx + sx * t, cy + sy * t);
    };
    auto vertex = [&](Vec2 p) {
        float fx = (p.x - item.rect.x) / std::max(item.rect.width, 1e-6f);
        float fy = (p.y - top) / std::max(item.rect.height, 1e-6f);  // 0 at the top
        float u = item.uv.x + fx * item.uv.width;
        // At the top of an image shown whole, fy is 0: a render texture, stored bottom row first,
        // needs v = 1 there, and a file, stored top row first, needs v = 0.
        float v = renderTexture ? item.uv.y + (1 - fy) * item.uv.height
                                : 1 - (item.uv.y + (1 - fy) * item.uv.height);
        if (solidUv) {
            u = solidUv->x;
            v = solidUv->y;
        }
        const Color& c = item.color;
        return UiVertex{p.x, p.y, u, v, c.r, c.g, c.b, c.a};
    };
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        uiVerts_.push_back(vertex({cx, cy}));
        uiVerts_.push_back(vertex(edge(angles[i])));
        uiVerts_.push_back(vertex(edge(angles[i + 1])));
    }
}

// Draws the items in the order given, later ones on top. Neighbouring items that share texture and
// mode go out in one call. Always draws into the frame, so it belongs after the cameras.
void GlRenderer::drawUi(const std::vector<UiDrawItem>& items, RenderStats& stats) {
    if (items.empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, frame_.fbo);
    glViewport(0, 0, frame_.width, frame_.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha gets its own factors so that it adds up as coverage: a half-transparent item over an
    // opaque frame leaves alpha at 0.5 + 0.5 = 1, where the colour factors would give 0.25 + 0.5 =
    // 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(uiProgram_);
    glUniform2f(uniform(uiProgram_, "uScreen"), static_cast<float>(frame_.width),
                static_cast<float>(frame_.height));
    glUniform1i(uniform(uiProgram_, "uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    // No real choice matches mode -1, so the first useUiTexture of the frame always sets both
    // values.
    uiTexture_ = 0;
    uiMode_ = -1;
    // Plain images draw with the white corner of the first text page, so text and panels share a draw.
    if (glyphPages_.empty()) addGlyphPage(kGlyphPage);
    const unsigned solidPage = glyphPages_[0].texture;
    // Two texels in from the corner, the middle of the white block: 2 / 1024 on a normal page.
    const Vec2 solidUv(2.0f / static_cast<float>(glyphPages_[0].side));
    const float height = static_cast<float>(frame_.height);
    for (const UiDrawItem& item : items) {
        const bool isText = item.kind == UiDrawItem::Kind::Text;
        if (isText && item.text.empty()) continue;
        // Items and GL count y from the bottom; the vertices here from the top.
        const Box clip{item.clip.x, height - (item.clip.y + item.clip.height), item.clip.x + item.clip.width,
                       height - item.clip.y};
        if (isText) {
            drawText(item, clip, stats);
            continue;
        }
        if (item.rect.width <= 0 || item.rect.height <= 0) continue;
        const bool solid = item.texture.empty();
        if (solid)
            useUiTexture(solidPage, 1, stats);
        else
            useUiTexture(texture(item.texture), 0, stats);
        // Render textures are stored bottom row first, like the items' uv; files top row first.
        const bool rt = renderTextures_.count(item.texture) > 0;
        const float x0 = item.rect.x, x1 = x0 + item.rect.width;
        const float y0 = height - (item.rect.y + item.rect.height), y1 = y0 + item.rect.height;
        // A full sweep covers the whole rectangle, so it falls through to the plain quad below,
        // which can be clipped without a scissor.
        if (item.fillMethod == FillMethod::Radial360 && item.fillAmount < 1) {
            if (item.fillAmount <= 0) continue;
            // A fan is not cut on the CPU: one that crosses its clip draws alone under a scissor.
            const bool inside = x0 >= clip.x0 && x1 <= clip.x1 && y0 >= clip.y0 && y1 <= clip.y1;
            if (!inside) {
                // Quads already waiting are drawn first, as this item's scissor must not cut them;
                // the second flush draws the fan while the scissor is still on.
                flushUi(stats);
                glEnable(GL_SCISSOR_TEST);
                glScissor(static_cast<int>(std::floor(item.clip.x)),
                          static_cast<int>(std::floor(item.clip.y)),
                          std::max(0, static_cast<int>(std::ceil(item.clip.width))),
                          std::max(0, static_cast<int>(std::ceil(item.clip.height))));
            }
            drawRadial(item, rt, solid ? &solidUv : nullptr);
            if (!inside) {
                flushUi(stats);
                glDisable(GL_SCISSOR_TEST);
            }
            continue;
        }
        const float u0 = item.uv.x, u1 = item.uv.x + item.uv.width;
        const float vTop = item.uv.y + item.uv.height, vBottom = item.uv.y;
        const Box uv = solid ? Box{solidUv.x, solidUv.y, solidUv.x, solidUv.y}
                             : Box{u0, rt ? vTop : 1 - vTop, u1, rt ? vBottom : 1 - vBottom};
        pushUiQuad({x0, y0, x1, y1}, uv, item.color, clip);
    }
    // Sends whatever is still waiting since the last change of texture.
    flushUi(stats);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

// Returns the frame as RGBA with the top row first, or nothing when there is no frame yet. When
// drawing into the window, read before the buffers are swapped, since the back buffer's contents
// are undefined afterwards.
std::vector<uint8_t> GlRenderer::readFrame(int& width, int& height) {
    width = frame_.width;
    height = frame_.height;
    if (width <= 0 || height <= 0) return {};
    std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, frame_.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL rows start at the bottom; images start at the top.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows in pairs from the outside in. With 5 rows that is two swaps, and the middle row
    // stays where it is.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = px.data() + static_cast<size_t>(y) * row;
        uint8_t* b = px.data() + static_cast<size_t>(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return px;
}

// Waits until the GL work issued so far is done, on a software rasteriser only; elsewhere it
// returns at once.
void GlRenderer::settleTexturePasses() {
    if (softwareRaster_) glFinish();
}

void GlRenderer::finish() { glFinish(); }

}  // namespace platform
