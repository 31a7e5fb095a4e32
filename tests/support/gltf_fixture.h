// A small skinned model written as glTF by the test itself: a box of two bones ("Hips" below, "Spine" above)
// with clips that bend, twist and walk it, and the ways a file can be broken.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// content/models/Test/Arm.glb under `contentRoot`. Clips (all 1 s):
//   "bend"  Spine turns 0 -> 90 degrees about z; "twist" Spine holds 90 degrees about y;
//   "walk"  Hips moves from (0, 0, 0) to (0, 0, 2) (root motion), Spine still.
// Two 1 m boxes stacked on the origin: the lower follows Hips, the upper Spine.
std::string armGlb();
void writeArmModel(const std::filesystem::path& contentRoot);

// The same model as .gltf text with its buffer in a file beside it ("Arm.bin").
struct GltfText {
    std::string json;
    std::string bin;
};
GltfText armGltf();

// A humanoid of box limbs on the humanoid bone names (Hips at 1 m, facing +z), about 1,000 triangles, with
// clips "idle", "walk" (1.4 m/s of root motion in Hips) and "run" (4 m/s): content/models/Test/Figure.glb.
std::string figureGlb();
void writeFigureModel(const std::filesystem::path& contentRoot);

}  // namespace testing_support
