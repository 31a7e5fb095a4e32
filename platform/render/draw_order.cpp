/*
 * Puts batches, and the instances packed inside one batch, in order of distance from the eye. Both
 * sorts are stable, so equal distances keep their incoming order.
 */
#include "platform/render/draw_order.h"

#include <algorithm>
#include <utility>

namespace platform {

std::vector<size_t> drawOrder(const std::vector<BatchRange>& batches, bool blended) {
    std::vector<size_t> order;
    for (size_t i = 0; i < batches.size(); ++i)
        if (batches[i].blended == blended) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return blended ? batches[a].farthest > batches[b].farthest : batches[a].nearest < batches[b].nearest;
    });
    return order;
}

void sortInstances(std::vector<float>& data, size_t stride, size_t keyOffset, bool nearFirst) {
    const size_t n = data.size() / stride;
    std::vector<std::pair<float, size_t>> order(n);
    bool sorted = true;
    // The key is read in place: with stride 4 and keyOffset 3, instance 2 has its distance at
    // index 11.
    for (size_t i = 0; i < n; ++i) {
        order[i] = {data[i * stride + keyOffset], i};
        if (i > 0 && (nearFirst ? order[i].first < order[i - 1].first : order[i].first > order[i - 1].first))
            sorted = false;
    }
    // Data already in order is left alone, which saves the copy.
    if (sorted) return;
    std::stable_sort(order.begin(), order.end(), [nearFirst](const auto& a, const auto& b) {
        return nearFirst ? a.first < b.first : a.first > b.first;
    });
    // Instances move as whole blocks, so data must hold a whole number of strides.
    std::vector<float> out;
    out.reserve(data.size());
    for (const auto& [key, i] : order) out.insert(out.end(), &data[i * stride], &data[(i + 1) * stride]);
    data.swap(out);
}

}  // namespace platform
