/*
 * Packs float samples into complete sound files in memory: 16-bit WAV, or Ogg Vorbis through the
 * libvorbis encoder. Samples are interleaved by channel in both cases. wavFile writes a fixed
 * header and then the converted samples; oggFile feeds the encoder in chunks and collects the
 * finished Ogg pages.
 */
#include "tools/asset_gen/sound_files.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <vorbis/vorbisenc.h>

namespace assets {

namespace {

// Lowest byte first, as WAV requires, whatever the machine's own order: 0x01020304 is stored as 04
// 03 02 01.
void put32(Bytes& b, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void tag(Bytes& b, const char* t) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(t[k]));
}

}  // namespace

Bytes wavFile(const std::vector<float>& samples, int channels, int rate) {
    Bytes b;
    auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    tag(b, "RIFF");
    // The size counts what follows this field: 4 for WAVE, 24 for the format chunk and 8 for the
    // data chunk's head, 36 in all, plus the samples.
    put32(b, 36 + dataBytes);
    tag(b, "WAVE");
    tag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, static_cast<std::uint16_t>(channels));
    put32(b, static_cast<std::uint32_t>(rate));
    // Bytes per second: 44100 Hz in stereo gives 176400.
    put32(b, static_cast<std::uint32_t>(rate * channels * 2));
    put16(b, static_cast<std::uint16_t>(channels * 2));
    put16(b, 16);
    tag(b, "data");
    put32(b, dataBytes);
    for (float s : samples) {
        // Clamped first, because a louder sample would wrap round in 16 bits. 1 becomes 32767 and
        // -1 becomes -32767.
        long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    return b;
}

Bytes oggFile(const std::vector<float>& samples, int channels, int rate, float quality) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Only vi exists at this point, so it is all that needs clearing before the throw.
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        throw std::runtime_error("the Vorbis encoder refuses these settings");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x4D56);

    Bytes out;
    auto page = [&](const ogg_page& og) {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    // A Vorbis stream must begin with these three packets in this order. Flushing after them makes
    // the sound start on a fresh page.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page og;
    while (ogg_stream_flush(&os, &og)) page(og);

    // A frame is one sample per channel. An incomplete last frame is dropped: 5 stereo samples
    // give 2 frames.
    const long frames = static_cast<long>(samples.size()) / channels;
    const long chunk = 1024;
    // One chunk may complete no block or several, so this takes whatever is ready and leaves the
    // rest for the next call.
    auto drain = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) page(og);
            }
        }
    };
    for (long start = 0; start < frames; start += chunk) {
        long n = std::min(chunk, frames - start);
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = samples[static_cast<size_t>((start + i) * channels + c)];
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        drain();
    }
    // Zero frames marks the end of the input. Without it the encoder would keep its last blocks
    // and the stream would have no end mark.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &og)) page(og);

    // The block and the encoder state refer to vi, so vi is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace assets
