// Regenerates every model, texture and sound of the game into a content folder (the shipped one by default),
// or draws pictures of the models for a person to check.
#include <cstdio>
#include <exception>

#include <string>

#include "tools/asset_gen/catalogue.h"
#include "tools/asset_gen/preview.h"

int main(int argc, char** argv) {
    bool preview = argc == 3 && std::string(argv[1]) == "--preview";
    if (!preview && (argc > 2 || (argc == 2 && argv[1][0] == '-'))) {
        std::fprintf(stderr, "usage: marrowvale_assets [CONTENT_DIR] | --preview DIR\n");
        return 2;
    }
    try {
        if (preview) {
            assets::writePreviews(argv[2]);
            return 0;
        }
        const char* dir = argc == 2 ? argv[1] : MARROWVALE_CONTENT_DIR;
        int n = assets::writeAll(assets::everything(), dir);
        std::printf("wrote %d files under %s\n", n, dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "marrowvale_assets: %s\n", e.what());
        return 1;
    }
    return 0;
}
