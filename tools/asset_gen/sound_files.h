// Sound file writers: 16-bit PCM WAV, and Ogg Vorbis for the long music loops.
#pragma once

#include <vector>

#include "tools/asset_gen/catalogue.h"

namespace assets {

// Interleaved samples in [-1, 1] (clipped beyond).
Bytes wavFile(const std::vector<float>& samples, int channels, int sampleRate);
// `quality` is Vorbis's -0.1 (smallest) to 1 (best); a fixed stream serial keeps the bytes the same each run.
Bytes oggFile(const std::vector<float>& samples, int channels, int sampleRate, float quality);

}  // namespace assets
