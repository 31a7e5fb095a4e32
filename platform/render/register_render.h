// Registers the render components (Camera, MeshRenderer, Light, ParticleEffect), the RenderSettings statics
// and the "mat" and "mesh" asset loaders. Idempotent.
#pragma once

namespace platform {
void registerRenderTypes();
}
