// citygen: the city's layout -> the files the game loads. Run from anywhere:
//   citygen                   regenerate into the source tree's content/
//   citygen --check           exit 1, naming them, when the shipped files differ from what the layout makes
//   citygen --map city.png    the whole city from above (--mpp N metres to a pixel, default 1)
//   citygen --content DIR     another content folder (its city/layout.json, its output)
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/citygen/generate.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

int usage() {
    std::cerr << "usage: citygen [--content DIR] [--check] [--map FILE.png [--mpp N]]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path content = MARROWVALE_CONTENT_DIR;
    bool check = false;
    std::string map;
    float mpp = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--check")
            check = true;
        else if (a == "--content" && i + 1 < argc)
            content = argv[++i];
        else if (a == "--map" && i + 1 < argc)
            map = argv[++i];
        else if (a == "--mpp" && i + 1 < argc)
            mpp = std::stof(argv[++i]);
        else
            return usage();
    }
    const fs::path layoutFile = content / "city" / "layout.json";
    try {
        if (!fs::exists(layoutFile)) throw citygen::LayoutError(layoutFile.string() + ": no such file");
        citygen::Layout layout = citygen::parseLayout(readFile(layoutFile), layoutFile.string());
        if (!map.empty()) {
            if (!writeFile(map, citygen::drawMap(layout, mpp)))
                throw std::runtime_error("cannot write " + map);
            std::cout << "citygen: wrote " << map << "\n";
            return 0;
        }
        citygen::Files files = citygen::generateCity(layout);
        std::vector<std::string> stale = citygen::staleFiles(files, content);
        if (check) {
            for (const auto& f : stale) std::cerr << "citygen: " << (content / f).string() << " is stale\n";
            if (!stale.empty()) std::cerr << "citygen: run citygen to regenerate the city\n";
            return stale.empty() ? 0 : 1;
        }
        for (const auto& f : citygen::leftoverFiles(files, content)) fs::remove(content / f);
        for (const auto& [path, bytes] : files)
            if (!writeFile(content / path, bytes)) throw std::runtime_error("cannot write " + path);
        std::cout << fmt::format("citygen: {} files from {} ({} rewritten)\n", files.size(),
                                 layoutFile.string(), stale.size());
    } catch (const std::exception& e) {
        std::cerr << "citygen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
