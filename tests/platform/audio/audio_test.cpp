/*
 * Tests sound from file bytes to mixed output: decoding WAV and Ogg, finding clips by name,
 * mixing, the life of a source, and its scripting side. Most of it runs without an audio device: a
 * test calls AudioSystem::mix itself to get samples, or runs engine frames, which move playback on
 * by their simulated time. Clips are built in memory with simple known samples, so expected values
 * can be worked out by hand. The last test mixes from a second thread while the game thread
 * creates and destroys sources.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <numbers>
#include <thread>

#include "platform/audio/audio_source.h"
#include "platform/audio/register_audio.h"
#include "platform/core/content.h"
#include "tests/support/engine_fixture.h"
#include "tools/asset_gen/sound_files.h"

using platform::AssetRef;
using platform::AudioClip;
using platform::AudioListener;
using platform::AudioSource;
using platform::AudioSystem;

namespace {

// One step of a 16-bit sample, used as the tolerance where mixed samples are compared.
constexpr float kStep = 1.0f / 32768;  // a clip keeps 16-bit samples

// Repeats one frame; its size sets the channel count, so {0.2f, -0.4f} gives a stereo clip with a
// different level on either side.
AssetRef<AudioClip> constant(std::vector<float> frame, int frames, int rate = 8000) {
    std::vector<float> s;
    for (int i = 0; i < frames; ++i) s.insert(s.end(), frame.begin(), frame.end());
    return AssetRef<AudioClip>(std::make_shared<AudioClip>(s, static_cast<int>(frame.size()), rate));
}

// Sample i is i / 1000, so an output value tells which clip position it was read from.
AssetRef<AudioClip> ramp(int frames, int rate = 8000) {
    std::vector<float> s;
    for (int i = 0; i < frames; ++i) s.push_back(static_cast<float>(i) / 1000.0f);
    return AssetRef<AudioClip>(std::make_shared<AudioClip>(s, 1, rate));
}

// A WAV file's bytes: header, format chunk and data as given, so tests can break any part.
std::vector<std::uint8_t> wav(int channels, int rate, int bits, const std::vector<std::uint8_t>& data,
                              int format = 1) {
    std::vector<std::uint8_t> b;
    auto put = [&](std::uint32_t v, int n) {
        // WAV numbers are little-endian: the lowest byte goes first.
        for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size leaves out its own 8 bytes: of the 44 header bytes 36 remain, plus the data.
    put(static_cast<std::uint32_t>(36 + data.size()), 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(static_cast<std::uint32_t>(format), 2);
    put(static_cast<std::uint32_t>(channels), 2);
    put(static_cast<std::uint32_t>(rate), 4);
    // Bytes per second, then bytes per frame: 16-bit stereo at 22050 Hz gives 88200 and 4.
    put(static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
    put(static_cast<std::uint32_t>(channels * bits / 8), 2);
    put(static_cast<std::uint32_t>(bits), 2);
    tag("data");
    put(static_cast<std::uint32_t>(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

}  // namespace

class AudioTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        platform::registerAudioTypes();
    }
    // Makes a source on an object of its own. playOnAwake is set after the component was added, so
    // setting it does not start the sound by itself.
    AudioSource& source(AssetRef<AudioClip> clip, bool playOnAwake = false) {
        auto& o = engine().createObject("speaker");
        auto& s = o.addComponent<AudioSource>();
        s.playOnAwake = playOnAwake;
        s.clip = std::move(clip);
        return s;
    }
    AudioSystem& audio() { return engine().requireSystem<AudioSystem>(); }
};

TEST_F(AudioTest, WavReaderDecodesPcmAndRefusesWhatItCannotPlay) {
    // 16-bit stereo: full-scale negative left, half positive right; 8-bit mono: silence and near-full
    // positive.
    auto stereo = AudioClip::fromWav(wav(2, 22050, 16, {0x00, 0x80, 0x00, 0x40}), "s.wav");
    EXPECT_EQ(stereo->channels(), 2);
    EXPECT_EQ(stereo->sampleRate(), 22050);
    EXPECT_EQ(stereo->frames(), 1);
    // The bytes 00 80 are 0x8000, or -32768, and 00 40 are 16384; divided by 32768 they give -1
    // and 0.5.
    EXPECT_FLOAT_EQ(stereo->sample(0, 0), -1.0f);
    EXPECT_FLOAT_EQ(stereo->sample(0, 1), 0.5f);
    auto mono = AudioClip::fromWav(wav(1, 8000, 8, {128, 255, 0}), "m.wav");
    EXPECT_EQ(mono->frames(), 3);
    EXPECT_FLOAT_EQ(mono->sample(0, 0), 0.0f);
    // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes (0 - 128) / 128 = -1.
    EXPECT_FLOAT_EQ(mono->sample(2, 0), -1.0f);
    EXPECT_DOUBLE_EQ(mono->length(), 3.0 / 8000);

    auto good = wav(1, 8000, 16, {0, 0, 0, 0});
    auto truncated = good;
    // Leaves one of the four bytes that the data chunk announces.
    truncated.resize(truncated.size() - 3);
    // The first 36 bytes are the 12-byte RIFF header and the 24-byte format chunk, so the file
    // stops right before its data chunk.
    std::vector<std::uint8_t> noData(good.begin(), good.begin() + 36);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    const Case cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "not a WAV file"},
        {"float", wav(1, 8000, 32, {0, 0, 0, 0}, 3), "floating-point"},
        {"compressed", wav(1, 8000, 16, {0, 0}, 2), "compressed"},
        {"24-bit", wav(1, 8000, 24, {0, 0, 0}), "24-bit"},
        {"6 channels", wav(6, 8000, 16, {}), "6 channels"},
        {"truncated", truncated, "truncated"},
        {"no data", noData, "no data chunk"},
    };
    for (const Case& c : cases) {
        try {
            AudioClip::fromWav(c.bytes, "bad.wav");
            ADD_FAILURE() << c.what << ": decoded";
        } catch (const platform::AssetError& e) {
            // The message must name the file as well as the reason, so that a user can tell which
            // asset is broken.
            EXPECT_NE(std::string(e.what()).find("bad.wav"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// Interleaved frames of `channels` sines at `freqs` (one per channel), amplitude 0.5.
std::vector<float> sines(std::vector<float> freqs, int rate, int frames) {
    std::vector<float> s;
    // The outer loop goes over time and the inner one over channels, which gives the interleaved
    // order that the encoder takes.
    for (int i = 0; i < frames; ++i)
        for (float f : freqs)
            s.push_back(0.5f * std::sin(2 * std::numbers::pi_v<float> * f * static_cast<float>(i) / rate));
    return s;
}

TEST_F(AudioTest, OggDecodesToTheEncodedSamples) {
    // A mono and a stereo case; two different tones in the stereo one make swapped channels show
    // up as a large error.
    struct Case {
        std::vector<float> freqs;
        int rate, frames;
    } cases[] = {{{440}, 22050, 11025}, {{330, 880}, 44100, 30000}};
    for (const Case& c : cases) {
        int channels = static_cast<int>(c.freqs.size());
        std::vector<float> in = sines(c.freqs, c.rate, c.frames);
        auto clip = AudioClip::fromOgg(assets::oggFile(in, channels, c.rate, 0.5f), "t.ogg");
        ASSERT_EQ(clip->channels(), channels);
        EXPECT_EQ(clip->sampleRate(), c.rate);
        ASSERT_EQ(clip->frames(), c.frames);  // the stream's end position trims the last block exactly
        // Vorbis is lossy: the samples come back close, channel by channel, not bit for bit.
        for (int ch = 0; ch < channels; ++ch) {
            double err = 0;
            for (int i = 0; i < c.frames; ++i) {
                double d = clip->sample(i, ch) - in[static_cast<size_t>(i * channels + ch)];
                err += d * d;
            }
            // The root mean square error must stay below 0.01. A sine of amplitude 0.5 has an RMS
            // of about 0.35, so this allows roughly 3 percent.
            EXPECT_LT(std::sqrt(err / c.frames), 0.01) << "channel " << ch << " of " << channels;
        }
    }
    // The bad inputs fail at two stages: some lack the Ogg signature, while the shortened file and
    // the garbage still begin with it and fail later in decoding.
    auto good = assets::oggFile(sines({440}, 8000, 4000), 1, 8000, 0.3f);
    struct Bad {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    } bad[] = {
        {"empty", {}, "not an Ogg file"},
        {"a WAV", wav(1, 8000, 16, {0, 0}), "not an Ogg file"},
        {"truncated", {good.begin(), good.begin() + 200}, "not a readable Ogg Vorbis"},
        {"garbage after the header", {'O', 'g', 'g', 'S', 1, 2, 3, 4, 5, 6, 7, 8}, "not a readable Ogg"}};
    for (const Bad& b : bad) {
        try {
            AudioClip::fromOgg(b.bytes, "bad.ogg");
            ADD_FAILURE() << b.name << " was accepted";
        } catch (const platform::AssetError& e) {
            EXPECT_NE(std::string(e.what()).find("bad.ogg: "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(b.reason), std::string::npos) << b.name << ": " << e.what();
        }
    }
}

TEST_F(AudioTest, ClipNamesFindOggWhenThereIsNoWav) {
    testing_support::TempDir mod;
    std::filesystem::create_directories(mod.path() / "audio");
    auto write = [&](const char* file, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(mod.path() / "audio" / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write("theme.ogg", assets::oggFile(sines({220, 330}, 22050, 22050), 2, 22050, 0.3f));
    write("both.ogg", assets::oggFile(sines({220}, 22050, 22050), 1, 22050, 0.3f));
    // 800 samples at 8000 Hz last 0.1 s against 1 s for the Ogg of the same name, so the length
    // alone tells which file was loaded.
    write("both.wav", wav(1, 8000, 8, std::vector<std::uint8_t>(800, 128)));
    // Clip names are looked up in the content roots, so the folder has to be added before the
    // first load.
    platform::content().addRoot(mod.path());

    auto theme = AssetRef<AudioClip>::load("clip:theme");
    EXPECT_EQ(theme->channels(), 2);
    EXPECT_DOUBLE_EQ(theme->length(), 1.0);
    EXPECT_DOUBLE_EQ(AssetRef<AudioClip>::load("clip:both")->length(), 0.1);  // the WAV wins
}

TEST_F(AudioTest, ClipAssetsLoadFromContentAndTones) {
    testing_support::TempDir mod;
    std::filesystem::create_directories(mod.path() / "audio" / "car");
    auto bytes = wav(1, 8000, 8, std::vector<std::uint8_t>(4000, 128));
    std::ofstream(mod.path() / "audio" / "car" / "horn.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    platform::content().addRoot(mod.path());

    auto horn = AssetRef<AudioClip>::load("clip:car/horn");
    // 4000 samples at 8000 Hz make half a second; the name has neither the audio folder nor the
    // extension.
    EXPECT_DOUBLE_EQ(horn->length(), 0.5);
    // A tone name carries its frequency and its length in seconds, and needs no file.
    auto tone = AssetRef<AudioClip>::load("clip:tone/440/0.25");
    EXPECT_EQ(tone->sampleRate(), 22050);
    // 0.25 s at 22050 Hz would be 5512.5 samples, so the length can be off by a fraction of one.
    EXPECT_NEAR(tone->length(), 0.25, 1.0 / 22050) << "to the nearest sample";
    // A missing file, a path that climbs out of the content folder and a malformed tone all end in
    // the same error type.
    for (const char* bad : {"clip:missing", "clip:../../etc/passwd", "clip:tone/loud"})
        EXPECT_THROW(AssetRef<AudioClip>::load(bad), platform::AssetError) << bad;
}

TEST_F(AudioTest, MixerSumsSourcesUnderTheMasterVolume) {
    AudioSource& a = source(constant({0.5f}, 100));
    a.volume = 0.8f;
    AudioSource& b = source(constant({0.2f, -0.4f}, 100));
    b.volume = 0.5f;
    AudioSource& muted = source(constant({0.9f}, 100));
    muted.mute = true;
    a.play();
    b.play();
    muted.play();
    AudioListener::setVolume(0.5f);

    float out[8];
    audio().mix(out, 4, 2, 8000);
    for (int f = 0; f < 4; ++f) {
        // Left is 0.5 * (0.4 + 0.1) = 0.25: the mono clip goes to both sides at 0.4, and the
        // stereo clip adds 0.1 here.
        EXPECT_NEAR(out[2 * f], 0.5f * (0.5f * 0.8f + 0.2f * 0.5f), kStep);
        // Right is 0.5 * (0.4 - 0.2) = 0.1.
        EXPECT_NEAR(out[2 * f + 1], 0.5f * (0.5f * 0.8f - 0.4f * 0.5f), kStep);
    }
    float monoOut[2];
    audio().mix(monoOut, 2, 1, 8000);  // stereo clips fold to their mean on a mono device
    // The stereo frame's mean is -0.1, or -0.05 at volume 0.5, so the result is 0.5 * (0.4 - 0.05)
    // = 0.175.
    EXPECT_NEAR(monoOut[0], 0.5f * (0.5f * 0.8f + 0.5f * 0.5f * (0.2f - 0.4f)), kStep);
    // The two calls mixed 4 and 2 frames at 8000 Hz.
    EXPECT_NEAR(muted.time(), 6.0 / 8000, 1e-9);  // muted still advanced

    // Pausing silences a source and holds its place.
    a.pause();
    double held = a.time();
    audio().mix(out, 4, 2, 8000);
    // With a paused, only b's left sample is heard: 0.5 * 0.2 * 0.5 = 0.05.
    EXPECT_NEAR(out[0], 0.5f * 0.2f * 0.5f, kStep);
    EXPECT_EQ(a.time(), held);
    EXPECT_FALSE(a.isPlaying());
    EXPECT_TRUE(a.isPaused());
    a.unPause();
    EXPECT_TRUE(a.isPlaying());
}

TEST_F(AudioTest, MixerResamplesByPitchAndRateAndLoops) {
    AudioSource& s = source(ramp(10, 4000));
    s.pitch = 2;
    s.play();
    // Clip at 4 kHz, device at 8 kHz, pitch 2: one clip frame per output frame.
    float out[12];
    // Asks for two frames more than the clip has, to see that the rest is filled with silence and
    // not left unset.
    audio().mix(out, 12, 1, 8000);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[i], i / 1000.0f, kStep) << i;
    EXPECT_EQ(out[10], 0.0f);  // the clip ended
    EXPECT_FALSE(s.isPlaying());

    s.pitch = 1;
    s.loop = true;
    s.play();
    // The device now runs at the clip's own 4 kHz, so at pitch 1 the position again moves one clip
    // frame per output frame, and frame 10 wraps round to 0.
    audio().mix(out, 12, 1, 4000);
    EXPECT_NEAR(out[1], 0.001f, kStep);
    EXPECT_NEAR(out[9], 0.009f, kStep);
    EXPECT_NEAR(out[10], 0.0f, kStep);  // wrapped to the start
    EXPECT_NEAR(out[11], 0.001f, kStep);
    // Half speed interpolates between neighbours.
    s.pitch = 0.5f;
    frames(1, 0);  // the frame start picks up the changed pitch
    // Playing again starts from the beginning, although the looping sound was still running.
    s.play();
    audio().mix(out, 3, 1, 4000);
    // At half speed the second output frame lies midway between 0 and 0.001.
    EXPECT_NEAR(out[1], 0.0005f, kStep);
    EXPECT_TRUE(s.isPlaying());
}

// Nothing calls mix here: without a device the frames themselves move the playback on, by real
// time and not by scaled game time.
TEST_F(AudioTest, HeadlessClockOnRealTime) {
    auto clip = AssetRef<AudioClip>::load("clip:tone/440/0.5");
    AudioSource& s = source(clip);
    s.play();
    engine().time().timeScale = 0;  // sound keeps going when the game is paused
    frames(29);
    EXPECT_TRUE(s.isPlaying());
    // 29 frames at 60 a second are 0.483 s of the 0.5 s clip; two more pass its end.
    EXPECT_NEAR(s.time(), 29.0 / 60, 1e-3);
    frames(2);
    EXPECT_FALSE(s.isPlaying());

    s.pitch = 2;  // twice as fast: over in half the time
    s.play();
    // At pitch 2 the clip lasts 0.25 s, or 15 frames, so 16 are enough.
    frames(16);
    EXPECT_FALSE(s.isPlaying());

    s.pitch = 1;
    s.loop = true;
    s.play();
    // Two seconds are four times the clip's length, so it must have looped.
    frames(120);
    EXPECT_TRUE(s.isPlaying());
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(audio().playingCount(), 0);
}

TEST_F(AudioTest, EnableDisableAndActivationDriveThePlayback) {
    auto clip = AssetRef<AudioClip>::load("clip:tone/440/5");
    AudioSource& s = source(clip);
    s.playOnAwake = true;
    // The component was added with playOnAwake off, so it has to be disabled and enabled again for
    // the new setting to take effect.
    s.setEnabled(false);
    s.setEnabled(true);  // playOnAwake: enabling starts it
    EXPECT_TRUE(s.isPlaying());
    s.setEnabled(false);
    EXPECT_FALSE(s.isPlaying());
    s.play();  // a disabled source does not play
    EXPECT_FALSE(s.isPlaying());
    // Enabling starts the sound again through playOnAwake, so the check after setActive(false)
    // sees a playing source being stopped.
    s.setEnabled(true);
    s.object().setActive(false);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(audio().playingCount(), 0);

    // One-shots play over the clip, end on Stop, and scripts reach them by asset name.
    s.object().setActive(true);
    ASSERT_TRUE(platform::invokeAction(s, "PlayOneShot", "clip:tone/220/1", platform::ResolveContext()));
    // Two voices: the clip, restarted by the activation above, and the one-shot over it.
    EXPECT_EQ(audio().playingCount(), 2);
    s.stop();
    EXPECT_EQ(audio().playingCount(), 0);

    // A destroyed source leaves no voice behind.
    s.play();
    // The source is destroyed while it plays, without stop(), so letting go of its voice is up to
    // the destruction.
    platform::destroy(s.object());
    frames(2);
    EXPECT_EQ(audio().playingCount(), 0);
}

TEST_F(AudioTest, ListenerVolumeIsAScriptStaticWithReset) {
    const auto* volume = platform::findStatic("AudioListener", "volume");
    ASSERT_NE(volume, nullptr);
    // A static belongs to no object, so save and load get a null pointer for it.
    EXPECT_EQ(volume->access.save(nullptr), 1.0);
    volume->access.load(nullptr, 0.25, platform::ResolveContext());
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.25f);
    volume->access.load(nullptr, 3, platform::ResolveContext());
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);  // clamped
    // The clamped value equals the default, so the volume is moved to 0 first; otherwise the reset
    // would have nothing to show.
    AudioListener::setVolume(0);
    platform::Registry::instance().resetStatics();
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
}

TEST_F(AudioTest, RegisteredFieldsRoundTripAndActionsRunOnAFreshSource) {
    const platform::TypeInfo* type = platform::Registry::instance().find("AudioSource");
    ASSERT_NE(type, nullptr);
    for (const char* name : {"clip", "volume", "pitch", "loop", "mute", "playOnAwake"})
        EXPECT_NE(type->field(name), nullptr) << name;
    auto& a = engine().createObject("a").addComponent<AudioSource>();
    auto& b = engine().createObject("b").addComponent<AudioSource>();
    for (const auto& f : type->fields) {
        platform::Json saved = f.access.save(&a);
        // Copies a field from a to b through its JSON form; saving b must then give the same JSON
        // again.
        f.access.load(&b, saved, platform::ResolveContext());
        EXPECT_EQ(f.access.save(&b), saved) << f.name;
    }
    for (const auto& action : type->actions)
        if (action.arg == platform::ArgKind::None) action.call(a, nullptr, platform::ResolveContext());
    // Read-only state refuses to be written.
    EXPECT_THROW(type->field("isPlaying")->access.load(&a, true, platform::ResolveContext()),
                 platform::FieldError);
}

// Stresses the one place where two threads meet: mix runs without pause on one while the other
// starts, changes, stops and destroys sources.
TEST_F(AudioTest, DeviceThreadMixesWhileTheGamePlaysAndDestroys) {
    audio().setDeviceAttached(true);
    // Both flags are atomic because the two threads share them.
    std::atomic<bool> running{true};
    std::atomic<bool> inRange{true};
    std::thread device([&] {
        // Room for 256 stereo frames.
        std::vector<float> out(256 * 2);
        while (running) {
            audio().mix(out.data(), 256, 2, 48000);
            // The range test is written as a negation so that NaN, which fails both comparisons,
            // counts as out of range too.
            for (float x : out)
                if (!(x >= -1 && x <= 1)) inRange = false;
        }
    });
    auto clip = AssetRef<AudioClip>(AudioClip::tone(330, 0.05f, 22050));
    for (int round = 0; round < 50; ++round) {
        AudioSource& s = source(clip);
        // Even rounds loop, and every third round is stopped by hand. Round 2, for example, loops
        // and is not stopped, so only its destruction can end it.
        s.loop = round % 2 == 0;
        s.play();
        s.playOneShot(clip, 0.5f);
        s.volume = 0.3f;
        frames(1);
        if (round % 3 == 0) s.stop();
        platform::destroy(s.object());
        AudioListener::setVolume(round % 2 ? 0.5f : 1.0f);
    }
    frames(2);
    // The thread uses locals of this test by reference, so it has to be told to end and be joined
    // before they go out of scope.
    running = false;
    device.join();
    audio().setDeviceAttached(false);
    EXPECT_TRUE(inRange);
    // Looping voices would play on for good, so a count of 0 shows that destroyed sources took
    // theirs with them.
    EXPECT_EQ(audio().playingCount(), 0);
}
