// The order the renderer draws a view's batches and their instances in. Internal to platform/render.
#pragma once

#include <cstddef>
#include <vector>

namespace platform {

struct BatchRange {
    float nearest = 0, farthest = 0;  // the distances from the eye of its nearest and farthest instance
    bool blended = false;
};

// The batches of one pass by index. Opaque ones near to far, so the depth test turns away hidden fragments
// before they are shaded; see-through ones far to near, so nearer glass covers farther glass.
std::vector<size_t> drawOrder(const std::vector<BatchRange>& batches, bool blended);

// Reorders a batch's instances (`stride` floats each, the distance at `keyOffset`) near to far, or far to
// near.
void sortInstances(std::vector<float>& data, size_t stride, size_t keyOffset, bool nearFirst);

}  // namespace platform
