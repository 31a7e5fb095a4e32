/*
 * Brings each source of sound to one stored form: interleaved 16-bit samples with a channel count
 * and a rate. WAV bytes, Ogg bytes and generated tones each fill a sample vector and hand it to
 * the 16-bit constructor, which makes the final checks. The registered loader ties them together:
 * a name starting with "tone/" is synthesised, and any other is checked as a relative path, looked
 * up in the content folders and read by loadFile.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>

#include "platform/core/content.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace platform {

namespace {

// Puts the bytes together lowest first, so the result is the same on any host and p needs no
// alignment. The caller must already know that four bytes are there.
std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

[[noreturn]] void wavError(const std::string& source, const std::string& what) {
    throw AssetError(source + ": " + what);
}

// The end check refuses trailing text: "0.5s" stops before the "s" and gives false. An empty
// string fails too.
bool parseFloat(const std::string& s, float& out) {
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

}  // namespace

namespace {

// The upper clamp stops just short of 1 because 1.0 * 32768 does not fit in 16 bits: 1.0 becomes
// 32767, -1.0 becomes -32768 and 0.5 becomes 16384.
std::vector<std::int16_t> toPcm16(const std::vector<float>& samples) {
    std::vector<std::int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(
            std::lround(std::clamp(samples[i], -1.0f, 32767.0f / 32768.0f) * 32768.0f));
    return pcm;
}

}  // namespace

AudioClip::AudioClip(const std::vector<float>& samples, int channels, int sampleRate)
    : AudioClip(toPcm16(samples), channels, sampleRate) {}

AudioClip::AudioClip(std::vector<std::int16_t> samples, int channels, int sampleRate)
    : samples_(std::move(samples)), channels_(channels), sampleRate_(sampleRate) {
    // Must come before the remainder below, which would divide by zero for a channel count of 0.
    if (channels_ != 1 && channels_ != 2)
        throw AssetError("a clip has 1 or 2 channels, not " + std::to_string(channels));
    if (sampleRate_ <= 0) throw AssetError("a clip's sample rate must be positive");
    // Drops an incomplete last frame, so five stereo samples become four and frames() counts whole
    // frames only.
    samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
}

std::shared_ptr<AudioClip> AudioClip::tone(float frequency, float seconds, int sampleRate) {
    // Written as negated comparisons so that NaN, which compares false with everything, is refused
    // as well.
    if (!(seconds >= 0) || !(frequency >= 0) || sampleRate <= 0)
        throw AssetError("a tone needs a frequency and length of zero or more and a positive sample rate");
    auto n = static_cast<size_t>(std::lround(static_cast<double>(seconds) * sampleRate));
    std::vector<std::int16_t> s(n);
    const double fade = 0.005 * sampleRate;
    for (size_t i = 0; i < n; ++i) {
        // Rises over the first 5 ms and falls over the last, 110.25 frames at 22050 Hz: frame 0
        // gets 1/110.25 and frame 110 is the first at full level. In a tone shorter than both
        // fades the ramps meet below 1.
        double env = std::min({1.0, (static_cast<double>(i) + 1) / fade, static_cast<double>(n - i) / fade});
        s[i] = static_cast<std::int16_t>(std::lround(
            16384 * env * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate)));
    }
    return std::make_shared<AudioClip>(std::move(s), 1, sampleRate);
}

// Walks the chunks in file order, skipping unknown ones, and returns at the first "data" chunk.
// The format must have been read by then, since it decides how the samples are cut up.
std::shared_ptr<AudioClip> AudioClip::fromWav(const std::vector<std::uint8_t>& b, const std::string& source) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        if (b.size() >= 4 && std::memcmp(b.data(), "RIFX", 4) == 0)
            wavError(source,
                     "big-endian WAV files are not supported; save it as a standard (little-endian) WAV");
        wavError(source, "not a WAV file (no RIFF/WAVE header)");
    }
    int channels = 0, rate = 0, bits = 0, blockAlign = 0;
    bool haveFormat = false;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const std::uint8_t* id = b.data() + pos;
        std::uint32_t size = u32(b.data() + pos + 4);
        size_t body = pos + 8;
        std::string name(reinterpret_cast<const char*>(id), 4);
        // Compares with the bytes left instead of adding size to body, a sum that could wrap where
        // size_t has 32 bits. The loop condition keeps body within the file, so the subtraction
        // cannot go below zero.
        if (size > b.size() - body)
            wavError(source, "truncated: the \"" + name + "\" chunk says " + std::to_string(size) +
                                 " bytes but only " + std::to_string(b.size() - body) + " remain");
        const std::uint8_t* p = b.data() + body;
        if (name == "fmt ") {
            if (size < 16) wavError(source, "the format chunk is too short");
            int format = u16(p);
            if (format == 0xFFFE) {
                if (size < 40) wavError(source, "the extensible format chunk is too short");
                format = u16(p + 24);  // the sub-format GUID starts with the plain format code
            }
            if (format == 3) wavError(source, "floating-point WAV is not supported; use 8- or 16-bit PCM");
            if (format != 1)
                wavError(source,
                         "compressed WAV (format " + std::to_string(format) + ") is not supported; use PCM");
            channels = u16(p + 2);
            rate = static_cast<int>(u32(p + 4));
            blockAlign = u16(p + 12);
            bits = u16(p + 14);
            if (channels != 1 && channels != 2)
                wavError(source,
                         std::to_string(channels) + " channels are not supported; use mono or stereo");
            if (bits != 8 && bits != 16)
                wavError(source,
                         std::to_string(bits) + "-bit samples are not supported; use 8- or 16-bit PCM");
            // A stored rate above the int range turns negative in the cast and is caught here too.
            if (rate <= 0 || rate > 768000)
                wavError(source, "impossible sample rate " + std::to_string(rate));
            // After this check blockAlign is 1, 2 or 4 (16-bit stereo: 2 * 16 / 8 = 4), so the
            // data branch can divide by it and its sample reads stay inside the chunk.
            if (blockAlign != channels * bits / 8)
                wavError(source, "block size " + std::to_string(blockAlign) + " does not match " +
                                     std::to_string(channels) + " channels of " + std::to_string(bits) +
                                     " bits");
            haveFormat = true;
        } else if (name == "data") {
            if (!haveFormat) wavError(source, "the data chunk comes before the format chunk");
            size_t frames = size / static_cast<size_t>(blockAlign);  // a partial last frame is dropped
            std::vector<std::int16_t> s(frames * static_cast<size_t>(channels));
            // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0
            // and 255 becomes 32512. 16-bit samples are already signed and only need their bytes
            // joined.
            for (size_t i = 0; i < s.size(); ++i)
                s[i] = bits == 8 ? static_cast<std::int16_t>((p[i] - 128) * 256)
                                 : static_cast<std::int16_t>(u16(p + 2 * i));
            return std::make_shared<AudioClip>(std::move(s), channels, rate);
        }
        pos = body + size + (size & 1);  // chunks are padded to even sizes
    }
    wavError(source, haveFormat ? "no data chunk" : "no format chunk");
}

std::shared_ptr<AudioClip> AudioClip::fromOgg(const std::vector<std::uint8_t>& b, const std::string& source) {
    if (b.size() < 4 || std::memcmp(b.data(), "OggS", 4) != 0)
        throw AssetError(source + ": not an Ogg file (no OggS header)");
    int channels = 0, rate = 0;
    short* pcm = nullptr;
    int frames = stb_vorbis_decode_memory(b.data(), static_cast<int>(b.size()), &channels, &rate, &pcm);
    if (frames < 0 || !pcm)
        throw AssetError(source + ": not a readable Ogg Vorbis stream (damaged or not Vorbis)");
    // Takes over the decoder's malloc buffer before anything below can throw, so it is freed on
    // every way out.
    std::unique_ptr<short, void (*)(void*)> owned(pcm, std::free);
    if (channels != 1 && channels != 2)
        throw AssetError(source + ": " + std::to_string(channels) +
                         " channels are not supported; use mono or stereo");
    // The decoder counts frames per channel, so the number of shorts is frames times channels.
    std::vector<std::int16_t> s(pcm, pcm + static_cast<size_t>(frames) * static_cast<size_t>(channels));
    return std::make_shared<AudioClip>(std::move(s), channels, rate);
}

std::shared_ptr<AudioClip> AudioClip::loadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AssetError(path.string() + ": cannot read");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The comparison is exact; whatever is not ".ogg" goes to the WAV reader, which judges it by
    // its header.
    if (path.extension() == ".ogg") return fromOgg(bytes, path.string());
    return fromWav(bytes, path.string());
}

void registerClipLoader() {
    Assets::instance().addLoader(AudioClip::kKind, [](const std::string& name) -> std::shared_ptr<Asset> {
        if (name.rfind("tone/", 0) == 0) {
            // Searches from 5, just past "tone/". In "tone/440/0.5" the slash is at 8, which
            // leaves "440" and "0.5" to parse.
            auto slash = name.find('/', 5);
            float freq = 0, seconds = 0;
            if (slash == std::string::npos || !parseFloat(name.substr(5, slash - 5), freq) ||
                !parseFloat(name.substr(slash + 1), seconds))
                throw AssetError("a tone is named \"tone/FREQUENCY/SECONDS\", like \"tone/440/0.5\"");
            return AudioClip::tone(freq, seconds);
        }
        // A clip name stays inside the content folders, whatever a scene or mod file writes.
        std::filesystem::path rel(name);
        bool escapes = name.empty() || rel.is_absolute();
        // Compares whole path parts, so "a/../b" is refused while "a..b" is allowed.
        for (const auto& part : rel) escapes = escapes || part == "..";
        if (escapes)
            throw AssetError("a clip name is a path inside content/audio/, like \"coin\" or \"car/horn\"");
        std::string stem = "audio/" + name;
        auto path = content().find(stem + ".wav");
        if (!path) path = content().find(stem + ".ogg");
        if (!path) throw AssetError("no content/" + stem + ".wav or .ogg in any content folder");
        return AudioClip::loadFile(*path);
    });
}

}  // namespace platform
