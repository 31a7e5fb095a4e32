// The model gallery: lays out every model of content/models in rows with its clips playing one after another,
// and keeps wheels and rotors below it turning, so a look at the scene shows what the content holds.
#pragma once

#include <string>
#include <vector>

#include "platform/core/reflection.h"

namespace platform {

class ModelGallery : public Component {
  public:
    float spacing = 5;      // metres between models
    int columns = 8;        // models per row, from the object along +x, rows along +z
    float spinSpeed = 540;  // degrees per second of wheels and rotors
    int modelCount = 0;     // models placed

    static void describe(TypeBuilder<ModelGallery>& b);
    void start() override;
    void update() override;
};

}  // namespace platform
