// Every file the generator makes, by its path under content/, with the function that makes its bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/asset_gen/model.h"

namespace assets {

using Bytes = std::vector<std::uint8_t>;

class Catalogue {
  public:
    struct Entry {
        std::string path;  // relative to content/, e.g. "models/Car/Chevrolet.glb"
        std::function<Bytes()> make;
    };
    // A model named as the game names it ("Car/Chevrolet"), written to models/NAME.glb.
    void add(const std::string& modelName, std::function<Model()> build);
    void addFile(const std::string& path, std::function<Bytes()> make);
    const std::vector<Entry>& entries() const { return entries_; }
    const std::vector<std::pair<std::string, std::function<Model()>>>& models() const { return models_; }

  private:
    std::vector<Entry> entries_;
    std::vector<std::pair<std::string, std::function<Model()>>> models_;
};

void addHumans(Catalogue& c);
void addHorse(Catalogue& c);
void addVehicles(Catalogue& c);
void addProps(Catalogue& c);
void addTextures(Catalogue& c);
void addSounds(Catalogue& c);

// The whole set, in a fixed order.
Catalogue everything();
// Writes every file under `contentDir`, creating folders; returns the number of files written.
int writeAll(const Catalogue& c, const std::filesystem::path& contentDir);

}  // namespace assets
