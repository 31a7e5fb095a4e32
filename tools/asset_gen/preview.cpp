/*
 * Draws the catalogue's models into PNG pictures with a small software renderer. writePreviews
 * builds each model, fits its rest bounds to a square cell, and draws it once into a shared sheet
 * and then into its own pages of rest views and clip rows. draw gets node matrices from pose,
 * skins and projects the triangles, and fills pixels through the depth buffer kept in Image. The
 * scale and centre come from the rest pose and stay the same for the clip rows, so sizes can be
 * compared between cells.
 */
#include "tools/asset_gen/preview.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <fstream>
#include <glm/gtc/matrix_transform.hpp>

#include "tools/asset_gen/catalogue.h"
#include "tools/asset_gen/image_files.h"

namespace assets {

namespace {

// Side of one square picture cell, in pixels.
constexpr int kCell = 160;

// Starts light grey and with a huge depth, so the first face to reach a pixel wins. Smaller depth
// is nearer.
struct Image {
    int w, h;
    std::vector<std::uint8_t> rgb;
    std::vector<float> depth;
    Image(int w_, int h_)
        : w(w_), h(h_), rgb(static_cast<size_t>(w * h * 3), 235), depth(static_cast<size_t>(w * h), 1e30f) {}
};

// The model's node transforms at time t of `clip` (or at rest when clip is null).
std::vector<glm::mat4> pose(const Model& m, const Clip* clip, float t) {
    // A copy, so posing leaves the model itself at rest.
    std::vector<Node> nodes = m.nodes();
    if (clip) {
        // k is the last key at or before t and k1 the one after it. At the end both are the last
        // key, the span is zero and f stays 0 instead of dividing by zero. A clip needs at least
        // one key.
        size_t k = 0;
        while (k + 1 < clip->times.size() && clip->times[k + 1] <= t) ++k;
        size_t k1 = std::min(k + 1, clip->times.size() - 1);
        float span = clip->times[k1] - clip->times[k];
        float f = span > 0 ? std::clamp((t - clip->times[k]) / span, 0.0f, 1.0f) : 0;
        for (const Channel& ch : clip->channels) {
            vec4 a = ch.values[k], b = ch.values[k1];
            Node& n = nodes[static_cast<size_t>(ch.node)];
            if (ch.translation) {
                // As a root-motion state shows it: the root travels with the object, so it stays put here.
                vec3 rest = n.translation;
                n.translation = glm::mix(vec3(a), vec3(b), f);
                // Only x and z go back to rest; the height still follows the clip, so a crouch or
                // a jump shows.
                if (!m.skin().empty() && ch.node == m.skin().front()) {
                    n.translation.x = rest.x;
                    n.translation.z = rest.z;
                }
            } else
                n.rotation = glm::slerp(quat(a.w, a.x, a.y, a.z), quat(b.w, b.x, b.y, b.z), f);
        }
    }
    std::vector<glm::mat4> world(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        glm::mat4 local = glm::translate(glm::mat4(1), n.translation) * glm::mat4_cast(n.rotation) *
                          glm::scale(glm::mat4(1), n.scale);
        world[i] = n.parent < 0 ? local : world[static_cast<size_t>(n.parent)] * local;  // parents come first
    }
    return world;
}

void draw(Image& img, const Model& m, const Clip* clip, float t, int cx, int cy, float yaw, float scale,
          vec3 centre) {
    std::vector<glm::mat4> world = pose(m, clip, t);
    std::vector<glm::mat4> skinMats;
    // Undoes the joint's rest transform, then applies its current one, which carries a vertex from
    // its rest place in the model to its posed place.
    for (int j : m.skin()) skinMats.push_back(world[static_cast<size_t>(j)] * glm::inverse(m.restWorld(j)));
    // Read from right to left: the centre moves to the origin, the model turns by yaw, then tips
    // 20 degrees towards the viewer so its top shows.
    glm::mat4 view = glm::rotate(glm::mat4(1), glm::radians(20.0f), {1, 0, 0}) *
                     glm::rotate(glm::mat4(1), glm::radians(yaw), {0, 1, 0}) *
                     glm::translate(glm::mat4(1), -centre);
    // Compared with normals taken after the view transform, so the light stays fixed to the viewer
    // whatever the yaw.
    const vec3 light = glm::normalize(vec3(0.4f, 0.8f, 0.5f));
    for (size_t ni = 0; ni < m.nodes().size(); ++ni) {
        const Node& n = m.nodes()[ni];
        if (n.mesh < 0) continue;
        const MeshEntry& e = m.meshes()[static_cast<size_t>(n.mesh)];
        vec4 mat = m.materials()[static_cast<size_t>(e.material)].color;
        const Mesh& mesh = e.mesh;
        // Positions come in threes, one triangle after another, with no index list.
        for (size_t v = 0; v + 2 < mesh.positions.size(); v += 3) {
            vec3 p[3];
            for (int k = 0; k < 3; ++k) {
                size_t i = v + static_cast<size_t>(k);
                glm::mat4 xf = world[ni];
                if (n.skinned) {
                    // A skinned vertex ignores its node's own matrix and blends up to two joints.
                    // The two weights should add up to 1, or the point is scaled as well as moved.
                    xf = skinMats[mesh.joints[i][0]] * mesh.weights[i][0];
                    if (mesh.weights[i][1] > 0) xf += skinMats[mesh.joints[i][1]] * mesh.weights[i][1];
                }
                p[k] = vec3(view * xf * vec4(mesh.positions[i], 1));
            }
            vec3 nrm = glm::normalize(glm::cross(p[1] - p[0], p[2] - p[0]));
            if (nrm.z < 0)
                continue;  // the viewer looks down -z: faces turned away are culled, as a renderer would
            // The whole face takes its first vertex's colour. Brightness runs from 0.35 facing
            // away from the light to 1 facing it.
            vec3 color = mesh.colors[v] * vec3(mat) * (0.35f + 0.65f * std::max(0.0f, glm::dot(nrm, light)));
            vec2 s[3];
            // No perspective: x and y are only scaled. y is subtracted because image rows count
            // downwards.
            for (int k = 0; k < 3; ++k) s[k] = {cx + p[k].x * scale, cy - p[k].y * scale};
            // The pixel box around the triangle, cut to the image. A triangle wholly outside gives
            // an empty range and the loops do nothing.
            int x0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].x, s[1].x, s[2].x}))));
            int x1 = std::min(img.w - 1, static_cast<int>(std::ceil(std::max({s[0].x, s[1].x, s[2].x}))));
            int y0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].y, s[1].y, s[2].y}))));
            int y1 = std::min(img.h - 1, static_cast<int>(std::ceil(std::max({s[0].y, s[1].y, s[2].y}))));
            // Twice the signed area. Triangles seen edge on are skipped here because the weights
            // below divide by it.
            float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
            if (std::abs(area) < 1e-6f) continue;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    vec2 q(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                    // Weights of the pixel's centre towards each corner. Dividing by the signed
                    // area makes them positive inside for either winding, so one negative weight
                    // means outside.
                    float w0 = ((s[1].x - q.x) * (s[2].y - q.y) - (s[2].x - q.x) * (s[1].y - q.y)) / area;
                    float w1 = ((s[2].x - q.x) * (s[0].y - q.y) - (s[0].x - q.x) * (s[2].y - q.y)) / area;
                    float w2 = 1 - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    // The viewer looks down -z, so the negated z grows with distance.
                    float z = -(w0 * p[0].z + w1 * p[1].z + w2 * p[2].z);
                    size_t at = static_cast<size_t>(y * img.w + x);
                    if (z >= img.depth[at]) continue;
                    img.depth[at] = z;
                    for (int c = 0; c < 3; ++c)
                        img.rgb[at * 3 + static_cast<size_t>(c)] =
                            static_cast<std::uint8_t>(std::clamp(color[c], 0.0f, 1.0f) * 255);
                }
        }
    }
}

}  // namespace

void writePreviews(const std::filesystem::path& dir) {
    Catalogue all;
    addVehicles(all);
    addHumans(all);
    addHorse(all);
    addProps(all);
    // An overview first: every model from the front quarter, six to a row.
    const int columns = 6;
    int total = static_cast<int>(all.models().size());
    // Rows are rounded up: 13 models need (13 + 5) / 6 = 3 rows.
    Image sheet(kCell * columns, kCell * ((total + columns - 1) / columns));
    for (size_t at = 0; at < all.models().size(); ++at) {
        const auto& [name, build] = all.models()[at];
        Model m = build();
        // Fit the rest pose: bounds of every vertex.
        vec3 lo(1e30f), hi(-1e30f);
        std::vector<glm::mat4> rest = pose(m, nullptr, 0);
        for (size_t ni = 0; ni < m.nodes().size(); ++ni) {
            const Node& n = m.nodes()[ni];
            if (n.mesh < 0) continue;
            for (vec3 p : m.meshes()[static_cast<size_t>(n.mesh)].mesh.positions) {
                // Skinned vertices are already stored in model space at rest; the others need
                // their node's matrix.
                vec3 w = n.skinned ? p : vec3(rest[ni] * vec4(p, 1));
                lo = glm::min(lo, w);
                hi = glm::max(hi, w);
            }
        }
        vec3 centre = (lo + hi) / 2.0f;
        vec3 ext = hi - lo;
        // The largest extent fills 85% of the cell: a model 2 units tall gets 136 / 2 = 68 pixels
        // per unit. The 0.01 floor prevents a division by zero.
        float scale = 0.85f * kCell / std::max({0.01f, ext.x, ext.y, ext.z});
        int cell = static_cast<int>(at);
        draw(sheet, m, nullptr, 0, kCell * (cell % columns) + kCell / 2, kCell * (cell / columns) + kCell / 2,
             -35, scale, centre);
        // Rest views first, then the clips four instants each; six rows to a picture.
        std::vector<const Clip*> rows{nullptr};
        // These point into the model's clips, so m has to stay alive and unchanged until its pages
        // are drawn.
        for (const Clip& c : m.clips()) rows.push_back(&c);
        const size_t perPage = 6;
        for (size_t page = 0; page * perPage < rows.size(); ++page) {
            // The last page is only as tall as its rows: 8 rows give pages of 6 and 2.
            size_t count = std::min(perPage, rows.size() - page * perPage);
            Image img(kCell * 4, kCell * static_cast<int>(count));
            for (size_t r = 0; r < count; ++r) {
                const Clip* clip = rows[page * perPage + r];
                const float yaws[] = {-35, 90, 180, 0};
                for (int c = 0; c < 4; ++c) {
                    // Instants at 0, 1/4, 1/2 and 3/4 of the clip. The end is left out, since a
                    // looping clip would only show its first pose again.
                    float t = clip ? clip->times.back() * static_cast<float>(c) / 4 : 0;
                    draw(img, m, clip, t, kCell * c + kCell / 2, kCell * static_cast<int>(r) + kCell / 2,
                         clip ? 60 : yaws[c], scale, centre);
                }
            }
            // Pages are numbered from 1, and only when there is more than one.
            std::string suffix = rows.size() > perPage ? "_" + std::to_string(page + 1) : "";
            std::filesystem::path file = dir / (name + suffix + ".png");
            // Names such as objects/Hydrant hold a folder, which must exist before the stream
            // opens. The sheet written at the end relies on this call too, as it creates no folder
            // itself.
            std::filesystem::create_directories(file.parent_path());
            Bytes png = pngFile(img.w, img.h, img.rgb);
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
    }
    Bytes png = pngFile(sheet.w, sheet.h, sheet.rgb);
    std::ofstream(dir / "overview.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

}  // namespace assets
