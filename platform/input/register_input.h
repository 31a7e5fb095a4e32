// Registers the input statics that scripts and scene files reach by name ("Input.gyroEnabled").
#pragma once

namespace platform {

void registerInputTypes();

}  // namespace platform
