#include "tools/asset_gen/catalogue.h"

#include <fstream>
#include <stdexcept>

namespace assets {

void Catalogue::add(const std::string& modelName, std::function<Model()> build) {
    models_.emplace_back(modelName, build);
    entries_.push_back(
        {"models/" + modelName + ".glb", [build = std::move(build)] { return build().toGlb(); }});
}

void Catalogue::addFile(const std::string& path, std::function<Bytes()> make) {
    entries_.push_back({path, std::move(make)});
}

Catalogue everything() {
    Catalogue c;
    addVehicles(c);
    addHumans(c);
    addHorse(c);
    addProps(c);
    addTextures(c);
    addSounds(c);
    return c;
}

int writeAll(const Catalogue& c, const std::filesystem::path& contentDir) {
    int n = 0;
    for (const auto& e : c.entries()) {
        std::filesystem::path file = contentDir / e.path;
        std::filesystem::create_directories(file.parent_path());
        Bytes bytes = e.make();
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error(file.string() + ": cannot write");
        ++n;
    }
    return n;
}

}  // namespace assets
