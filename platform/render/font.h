// The UI font: a TrueType file read with stb_truetype, measured without a GPU (layout and hit tests work
// headless) and baked into atlases per pixel size for drawing.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/math.h"

namespace platform {

class Font {
  public:
    struct Glyph {
        float x0, y0, x1, y1;  // quad relative to the pen on the baseline, pixels, y down
        float u0, v0, u1, v1;
        float advance;
    };
    struct Atlas {
        int pixelSize = 0;
        int width = 0, height = 0;
        std::vector<unsigned char> alpha;
        std::map<int, Glyph> glyphs;  // by code point
        float ascent = 0, descent = 0, lineGap = 0;
    };

    // The project's font: content/fonts/DejaVuSans.ttf, else the system's DejaVu Sans. Throws when neither
    // exists.
    static Font& standard();
    // content/fonts/NAME.ttf when the project ships it, else the standard font.
    static Font& named(const std::string& name);
    explicit Font(const std::filesystem::path& file);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Width of the widest line and total height, at `pixelSize`.
    Vec2 measure(const std::string& utf8, float pixelSize) const;
    float lineHeight(float pixelSize) const;
    float ascent(float pixelSize) const;
    Atlas& atlas(int pixelSize);
    const std::filesystem::path& file() const { return file_; }

    static std::vector<int> decodeUtf8(const std::string& s);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path file_;
    std::map<int, std::unique_ptr<Atlas>> atlases_;
};

}  // namespace platform
