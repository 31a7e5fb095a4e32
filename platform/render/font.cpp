/*
 * Loads TrueType files through stb_truetype, measures UTF-8 text and packs glyph atlases. Fonts
 * are cached for the life of the process and atlases per pixel size inside each font. Measuring
 * and packing share one range of code points, and measuring replaces anything outside it with a
 * question mark.
 */
#include "platform/render/font.h"

#include <cmath>
#include <stdexcept>

#include "platform/core/asset.h"
#include "platform/core/content.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace platform {

namespace {
// Covers code points 32 to 255.
constexpr int kFirst = 32, kCount = 224;  // Latin-1 from the space up
constexpr int kFallback = '?';
}  // namespace

struct Font::Impl {
    // info keeps pointers into these bytes, so they must stay unchanged for as long as the font is
    // used.
    std::string bytes;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
};

// Prefers the font shipped with the content over the system's copy. If loading throws, the pointer
// stays null and the next call tries again.
Font& Font::standard() {
    static std::unique_ptr<Font> font;
    if (!font) {
        std::filesystem::path file;
        if (auto shipped = content().find("fonts/DejaVuSans.ttf"))
            file = *shipped;
        else
            file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        font = std::make_unique<Font>(file);
    }
    return *font;
}

Font& Font::named(const std::string& name) {
    if (name.empty()) return standard();
    static std::map<std::string, std::unique_ptr<Font>> fonts;
    auto& slot = fonts[name];
    // A missing file leaves the slot null, so the standard font is returned for now and the file
    // is looked for again on the next call.
    if (!slot) {
        auto file = content().find("fonts/" + name + ".ttf");
        if (!file) return standard();
        slot = std::make_unique<Font>(*file);
    }
    return *slot;
}

Font::Font(const std::filesystem::path& file) : impl_(std::make_unique<Impl>()), file_(file) {
    if (!std::filesystem::exists(file))
        throw AssetError("font " + file.string() +
                         " not found (ship content/fonts/DejaVuSans.ttf or install fonts-dejavu-core)");
    impl_->bytes = ContentFolders::readFile(file);
    auto* data = reinterpret_cast<const unsigned char*>(impl_->bytes.data());
    if (!stbtt_InitFont(&impl_->info, data, stbtt_GetFontOffsetForIndex(data, 0)))
        throw AssetError("font " + file.string() + " is not a TrueType font");
    stbtt_GetFontVMetrics(&impl_->info, &impl_->ascent, &impl_->descent, &impl_->lineGap);
}

Font::~Font() = default;

// Malformed input yields question marks instead of an error. The lead byte gives the number of
// continuation bytes, and each adds six bits: C3 A9 becomes 3 * 64 + 41 = 233.
std::vector<int> Font::decodeUtf8(const std::string& s) {
    std::vector<int> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int cp = c, extra = 0;
        if (c >= 0xF0)
            cp = c & 0x07, extra = 3;
        else if (c >= 0xE0)
            cp = c & 0x0F, extra = 2;
        else if (c >= 0xC0)
            cp = c & 0x1F, extra = 1;
        else if (c >= 0x80)
            cp = kFallback;  // a stray continuation byte
        ++i;
        for (int k = 0; k < extra; ++k, ++i) {
            if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
                // The offending byte is not consumed and starts the next character, so C3 followed
                // by 'A' decodes as '?' and 'A'.
                cp = kFallback;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        }
        out.push_back(cp);
    }
    return out;
}

float Font::lineHeight(float px) const {
    float scale = stbtt_ScaleForPixelHeight(&impl_->info, px);
    // Descent is normally negative in font units, so subtracting it adds the part below the
    // baseline. With no line gap the result equals px.
    return static_cast<float>(impl_->ascent - impl_->descent + impl_->lineGap) * scale;
}

float Font::ascent(float px) const {
    return static_cast<float>(impl_->ascent) * stbtt_ScaleForPixelHeight(&impl_->info, px);
}

// An empty string measures zero wide and one line high, and a trailing newline adds another line.
Vec2 Font::measure(const std::string& utf8, float px) const {
    float scale = stbtt_ScaleForPixelHeight(&impl_->info, px);
    float widest = 0, line = 0;
    int lines = 1;
    int prev = 0;
    for (int cp : decodeUtf8(utf8)) {
        if (cp == '\n') {
            widest = std::max(widest, line);
            line = 0;
            // Zero means no previous character, so kerning does not reach across a line break.
            prev = 0;
            ++lines;
            continue;
        }
        if (cp < kFirst || cp >= kFirst + kCount) cp = kFallback;
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&impl_->info, cp, &advance, &bearing);
        if (prev) line += static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, prev, cp)) * scale;
        line += static_cast<float>(advance) * scale;
        prev = cp;
    }
    // The last line has no newline to close it, so it is compared here.
    widest = std::max(widest, line);
    return {widest, lineHeight(px) * static_cast<float>(lines)};
}

Font::Atlas& Font::atlas(int px) {
    // A request for 2 gets the atlas for 4, so the true size has to be read from pixelSize.
    px = std::clamp(px, 4, 256);
    auto& slot = atlases_[px];
    if (slot) return *slot;
    // Built aside and moved into the slot only when finished, so a throw leaves no half-made atlas
    // in the cache.
    auto a = std::make_unique<Atlas>();
    a->pixelSize = px;
    std::vector<stbtt_packedchar> packed(kCount);
    // Doubles the square and packs again from scratch until all glyphs fit, giving up after 4096.
    for (int side = 128;; side *= 2) {
        a->width = a->height = side;
        a->alpha.assign(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
        stbtt_pack_context pc;
        // The one-pixel padding keeps filtered sampling from picking up a neighbouring glyph.
        if (!stbtt_PackBegin(&pc, a->alpha.data(), side, side, 0, 1, nullptr))
            throw std::runtime_error("font packing failed");
        int ok = stbtt_PackFontRange(&pc, reinterpret_cast<const unsigned char*>(impl_->bytes.data()), 0,
                                     static_cast<float>(px), kFirst, kCount, packed.data());
        stbtt_PackEnd(&pc);
        if (ok) break;
        if (side >= 4096) throw std::runtime_error("font atlas does not fit at size " + std::to_string(px));
    }
    for (int i = 0; i < kCount; ++i) {
        // The pen starts at zero for each glyph, so the stored corners are offsets from the pen
        // position and xadvance tells how far to move it.
        float x = 0, y = 0;
        stbtt_aligned_quad q;
        stbtt_GetPackedQuad(packed.data(), a->width, a->height, i, &x, &y, &q, 0);
        a->glyphs[kFirst + i] = {
            q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, packed[static_cast<size_t>(i)].xadvance};
    }
    float scale = stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(px));
    a->ascent = static_cast<float>(impl_->ascent) * scale;
    a->descent = static_cast<float>(impl_->descent) * scale;
    a->lineGap = static_cast<float>(impl_->lineGap) * scale;
    slot = std::move(a);
    return *slot;
}

Vec2 measureText(const std::string& utf8, float pixelSize) {
    return Font::standard().measure(utf8, pixelSize);
}

}  // namespace platform
