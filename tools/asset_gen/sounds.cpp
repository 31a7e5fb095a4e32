// The game's sounds, synthesised: effects as mono WAV at 22.05 kHz, the three music loops as stereo Ogg.
// Loops are built to wrap without a click: their tones fit whole cycles and their filters run circularly.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "tools/asset_gen/catalogue.h"
#include "tools/asset_gen/random.h"
#include "tools/asset_gen/sound_files.h"

namespace assets {

namespace {

// Builds each sound as a buffer of float samples from seeded noise, phase-driven tones and
// decaying sine partials, which are filtered, shaped by envelopes and mixed in place. An effect
// function returns one mono buffer scaled to a chosen peak, and wav() packs it; a Song passes
// through render() to become interleaved stereo, which music() encodes. One-shots call normalise()
// and then edges(); loops leave edges() out, because a fade would be heard as a dip at every
// repeat. addSounds() ties each path to a callback that does this work. The helpers share no
// state, so sounds can be changed one at a time.
constexpr int kRate = 22050;
constexpr float kTau = 2 * std::numbers::pi_v<float>;

using Samples = std::vector<float>;

// The length is rounded to the nearest sample, so 0.7 s gives 15435 zeros. The other builders size
// their buffers through this one, so two buffers asked for the same seconds can be combined index
// by index.
Samples silence(float seconds) { return Samples(static_cast<size_t>(std::lround(seconds * kRate)), 0.0f); }
float timeOf(size_t i) { return static_cast<float>(i) / kRate; }

// One-pole low pass; `circular` runs it over the buffer once first so a loop's end flows into its start.
void lowPass(Samples& s, float cutoff, bool circular = false) {
    // The factor a is the share of the gap between output and input that is closed per sample: a
    // 1200 Hz cutoff gives about 0.29. A lower cutoff gives a smaller share and a duller sound.
    float a = 1 - std::exp(-kTau * cutoff / kRate), y = 0;
    // This pass changes no sample; it only brings y to the state the filter has at the buffer's
    // end, so sample 0 is filtered as if the last sample had just come before it. Starting from y
    // = 0 would leave a step at the loop point.
    if (circular)
        for (float x : s) y += a * (x - y);
    for (float& x : s) x = y += a * (x - y);
}

void highPass(Samples& s, float cutoff, bool circular = false) {
    // lowPass works in place, so the low part is made on a copy; subtracting it leaves what lies
    // above the cutoff.
    Samples low = s;
    lowPass(low, cutoff, circular);
    for (size_t i = 0; i < s.size(); ++i) s[i] -= low[i];
}

// A resonant band pass (two-pole); gain is normalised to about 1 at the centre.
void bandPass(Samples& s, float centre, float q) {
    // A higher q makes alpha smaller, which narrows the band and lets it ring for longer. The
    // centre has to stay below half of kRate, 11025 Hz.
    float w = kTau * centre / kRate, alpha = std::sin(w) / (2 * q);
    float b0 = alpha, a0 = 1 + alpha, a1 = -2 * std::cos(w), a2 = 1 - alpha;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float& x : s) {
        // There is no x1 term because its coefficient is zero in this filter; x1 is kept only to
        // become x2 one sample later. The input must be saved in x1 before x is overwritten, since
        // x refers to the buffer itself.
        float y = (b0 * x - b0 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        x = y;
    }
}

Samples noise(float seconds, std::uint32_t seed) {
    Samples s = silence(seconds);
    // The seed alone decides the samples, so layers that must not move together need different
    // seeds.
    Random r(seed);
    for (float& x : s) x = r.signedUnit();
    return s;
}

void normalise(Samples& s, float peak) {
    float m = 0;
    for (float x : s) m = std::max(m, std::abs(x));
    // A silent or empty buffer has no peak to scale by and is left as it is, which avoids dividing
    // by zero.
    if (m > 0)
        for (float& x : s) x *= peak / m;
}

// Fades the first and last few milliseconds so a one-shot never starts or ends on a step.
void edges(Samples& s, float fadeIn = 0.002f, float fadeOut = 0.01f) {
    // The defaults come to 44 samples in and 220 out. A fade that rounds to zero samples skips its
    // loop, so there is no division by zero, and the min() below keeps a long fade inside a short
    // buffer.
    size_t in = static_cast<size_t>(fadeIn * kRate), out = static_cast<size_t>(fadeOut * kRate);
    for (size_t i = 0; i < std::min(in, s.size()); ++i)
        s[i] *= static_cast<float>(i) / static_cast<float>(in);
    // The fade runs backwards from the end, so the very last sample is multiplied by 0.
    for (size_t i = 0; i < std::min(out, s.size()); ++i)
        s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

void mixInto(Samples& dst, const Samples& src, float gain = 1, size_t offset = 0) {
    // The offset counts samples, not seconds. The destination never grows: whatever would run past
    // its end is dropped, so a caller must make it long enough for its latest layer.
    for (size_t i = 0; i < src.size() && offset + i < dst.size(); ++i) dst[offset + i] += gain * src[i];
}

// Falls to about 37% after the given seconds and to about 5% after three times as long; it never
// quite reaches zero, which is why the one-shots still need edges().
float decay(float t, float seconds) { return std::exp(-t / seconds); }

// A tone whose frequency follows f(t); `shape` turns a phase in [0, 1) into a sample.
Samples sweep(float seconds, const std::function<float(float)>& f, const std::function<float(float)>& shape) {
    Samples s = silence(seconds);
    // The phase is accumulated rather than computed as f(t) * t, which would give the wrong pitch
    // once f changes. Over a whole buffer it advances by the mean frequency times the length, so a
    // loop closes when that product is a whole number.
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = shape(static_cast<float>(phase));
        phase += f(timeOf(i)) / kRate;
        // Wrapping keeps the phase in the [0, 1) range the shapes expect, and floor() does so even
        // if f goes negative.
        phase -= std::floor(phase);
    }
    return s;
}

// At phase 0 sine gives 0, but saw gives -1 and both square and triangleWave give 1. A tone built
// on those starts with a step unless an envelope or edges() ramps it in.
float sine(float p) { return std::sin(kTau * p); }
float saw(float p) { return 2 * p - 1; }
float square(float p) { return p < 0.5f ? 1.0f : -1.0f; }
float triangleWave(float p) { return 4 * std::abs(p - 0.5f) - 1; }

// Partials that ring and die away: bells, metal, wood.
Samples ring(float seconds, std::initializer_list<std::pair<float, float>> partials, float decaySeconds) {
    Samples s = silence(seconds);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = timeOf(i), v = 0;
        int k = 0;
        // Later partials die sooner, so the list order matters: with 0.35 s the first decays over
        // 0.35 s, the second over 0.25 s and the third over about 0.19 s. Sines start at zero, so
        // the attack has no step.
        for (auto [f, amp] : partials)
            v += amp * std::sin(kTau * f * t) * decay(t, decaySeconds / (1 + 0.4f * k++));
        s[i] = v;
    }
    return s;
}

// Packs a mono effect; stereo buffers go through music() instead.
Bytes wav(Samples s) { return wavFile(s, 1, kRate); }

// ------------------------------------------------------------------------------------------------ effects

Samples engineLoop() {
    // 40 firing pulses a second (a four-cylinder near idle); the drive model pitches it with the revs.
    const float f0 = 40;
    // One second holds 40 whole cycles of f0 and 20 of its half, so the tonal part meets itself at
    // the loop point. Changing the length or f0 must keep both counts whole.
    Samples s = silence(1.0f);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = timeOf(i), v = 0;
        // Ten harmonics from 40 to 400 Hz fall off as 1/k. The k * k phase offsets keep their
        // crests from lining up into one sharp spike, which would force normalise() to turn
        // everything else down.
        for (int k = 1; k <= 10; ++k)
            v += std::sin(kTau * f0 * static_cast<float>(k) * t + static_cast<float>(k * k)) /
                 static_cast<float>(k);
        // A half-speed component makes every second pulse differ slightly, which gives the
        // roughness of an engine.
        v += 0.5f * std::sin(kTau * f0 * 0.5f * t);
        s[i] = v;
    }
    Samples rumble = noise(1.0f, 101);
    lowPass(rumble, 400, true);
    // The rumble is gated by a 0 to 1 swell at the firing rate, so the noise comes in pulses with
    // the tone instead of as a steady hiss.
    for (size_t i = 0; i < s.size(); ++i) {
        float pulse = 0.5f + 0.5f * std::sin(kTau * f0 * timeOf(i));
        s[i] += 2.5f * rumble[i] * pulse;
    }
    // Circular here too: an ordinary pass would start from silence and break the wrap built above.
    lowPass(s, 1200, true);
    normalise(s, 0.7f);
    return s;
}

Samples horn() {
    Samples s = silence(0.7f);
    // Two square tones a little under a major third apart sound together for the full length.
    for (float f : {415.0f, 520.0f})
        mixInto(s, sweep(
                       0.7f, [f](float) { return f; }, square));
    lowPass(s, 1800);
    // A 20 ms ramp softens the attack, since both squares start at full level.
    for (size_t i = 0; i < s.size(); ++i) s[i] *= std::min(1.0f, timeOf(i) / 0.02f);
    normalise(s, 0.6f);
    edges(s, 0.005f, 0.05f);
    return s;
}

Samples siren() {
    // One wail every 2 s: its mean pitch makes a whole number of cycles, so the loop closes.
    const float T = 2.0f;
    // The pitch swings between 600 and 1300 Hz around a mean of 950 Hz, and 950 Hz over 2 s makes
    // 1900 cycles, so the phase ends where it began.
    Samples s = sweep(
        T, [T](float t) { return 950 + 350 * std::sin(kTau * t / T); },
        [](float p) { return 0.7f * sine(p) + 0.3f * triangleWave(p); });
    normalise(s, 0.6f);
    return s;
}

Samples crash() {
    Samples s = noise(1.3f, 201);
    lowPass(s, 2500);
    // Two decays are added: a loud one gone within a few tenths of a second and a quiet tail at a
    // fifth of its level that carries on under the clanks.
    for (size_t i = 0; i < s.size(); ++i) s[i] *= decay(timeOf(i), 0.18f) + 0.2f * decay(timeOf(i), 0.6f);
    Samples metal = ring(1.3f, {{523, 0.5f}, {1187, 0.4f}, {1763, 0.3f}, {2951, 0.2f}}, 0.35f);
    mixInto(s, metal, 0.3f);
    // The thump glides from 90 to 70 Hz and carries the weight of the impact.
    Samples thump = sweep(
        0.4f, [](float t) { return 90 - 50 * t; }, sine);
    for (size_t i = 0; i < thump.size(); ++i) thump[i] *= decay(timeOf(i), 0.08f);
    mixInto(s, thump, 1.2f);
    // Debris: a few late clanks.
    Random r(202);
    // Each clank draws two pitches and then a start between 0.15 and 0.85 s, so the latest ends by
    // 1.05 s and fits in the 1.3 s buffer. An extra draw would shift all the values after it.
    for (int k = 0; k < 5; ++k) {
        Samples clank = ring(0.2f, {{800 + 900 * r.unit(), 1}, {2100 + 500 * r.unit(), 0.5f}}, 0.04f);
        mixInto(s, clank, 0.3f, static_cast<size_t>((0.15f + 0.7f * r.unit()) * kRate));
    }
    normalise(s, 0.9f);
    edges(s);
    return s;
}

Samples coin() {
    Samples s = silence(0.4f);
    auto blip = [](float f, float len) {
        Samples b = sweep(
            len, [f](float) { return f; }, [](float p) { return 0.6f * square(p) + 0.4f * sine(p); });
        // The decay scales with the length, so short and long blips both fall to about 14% by
        // their end.
        for (size_t i = 0; i < b.size(); ++i) b[i] *= decay(timeOf(i), len / 2);
        return b;
    };
    mixInto(s, blip(988, 0.08f));
    // The second, higher note starts 10 ms before the first one ends, so no gap is heard, and it
    // finishes at 0.39 s of the 0.4 s buffer.
    mixInto(s, blip(1319, 0.32f), 1, static_cast<size_t>(0.07f * kRate));
    lowPass(s, 6000);
    normalise(s, 0.5f);
    edges(s);
    return s;
}

Samples buy() {
    Samples s = silence(0.9f);
    const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
    // Four rising notes start 70 ms apart, the last at 0.21 s, and ring over one another. The
    // upper partials at 2.76 and 5.4 times the note are not whole multiples, which makes the tone
    // bell-like.
    for (int k = 0; k < 4; ++k)
        mixInto(s, ring(0.6f, {{notes[k], 1}, {notes[k] * 2.76f, 0.3f}, {notes[k] * 5.4f, 0.1f}}, 0.25f),
                0.5f, static_cast<size_t>(0.07f * static_cast<float>(k) * kRate));
    // A 20 ms burst of high noise marks the very start, ahead of the slower ringing.
    Samples click = noise(0.02f, 301);
    highPass(click, 3000);
    mixInto(s, click, 0.4f);
    normalise(s, 0.55f);
    edges(s);
    return s;
}

Samples spawn() {
    const float len = 0.7f;
    Samples s = noise(len, 401);
    bandPass(s, 1200, 0.7f);
    Samples rise = sweep(
        len, [len](float t) { return 200 + 900 * t / len; }, sine);
    // Half a sine cycle over the whole length takes the level from zero to a peak at 0.35 s and
    // back, while the tone beneath the noise climbs from 200 to 1100 Hz.
    for (size_t i = 0; i < s.size(); ++i) {
        float env = std::sin(std::numbers::pi_v<float> * timeOf(i) / len);
        s[i] = env * (0.6f * s[i] + 0.4f * rise[i]);
    }
    normalise(s, 0.5f);
    edges(s);
    return s;
}

Samples latch(std::uint32_t seed) {
    // The noise decays over 6 ms, so by the end of its 30 ms it is below 1% and can be mixed in
    // without a fade. It is not normalised here; the caller sets its weight.
    Samples c = noise(0.03f, seed);
    bandPass(c, 2500, 3);
    for (size_t i = 0; i < c.size(); ++i) c[i] *= decay(timeOf(i), 0.006f);
    return c;
}

Samples doorOpen() {
    Samples s = silence(0.6f);
    mixInto(s, latch(501), 1.0f);
    // A short creak: a rough, slowly rising tone.
    Samples creak = sweep(
        0.35f, [](float t) { return 300 + 250 * t; }, saw);
    // The resonance at 900 Hz brings out the saw's third harmonic, which passes through it as the
    // tone climbs from 300 to about 387 Hz.
    bandPass(creak, 900, 4);
    for (size_t i = 0; i < creak.size(); ++i)
        creak[i] *= std::sin(std::numbers::pi_v<float> * timeOf(i) / 0.35f);
    mixInto(s, creak, 0.5f, static_cast<size_t>(0.08f * kRate));
    normalise(s, 0.6f);
    edges(s);
    return s;
}

Samples doorClose() {
    Samples s = silence(0.5f);
    Samples thud = sweep(
        0.3f, [](float t) { return 110 - 60 * t; }, sine);
    for (size_t i = 0; i < thud.size(); ++i) thud[i] *= decay(timeOf(i), 0.06f);
    Samples body = noise(0.3f, 511);
    lowPass(body, 500);
    for (size_t i = 0; i < body.size(); ++i) body[i] *= decay(timeOf(i), 0.04f);
    // Thud and body start together and the latch follows 20 ms later, as a catch would after the
    // door meets its frame.
    mixInto(s, thud, 1.0f);
    mixInto(s, body, 1.5f);
    mixInto(s, latch(512), 0.5f, static_cast<size_t>(0.02f * kRate));
    normalise(s, 0.8f);
    edges(s);
    return s;
}

// The numeric values feed the noise seeds in footstep(), so reordering these changes the concrete
// and grass sounds.
enum class Surface { Concrete, Grass, Wood, Metal };

Samples footstep(Surface surface, int variant) {
    // The tens digit holds the surface and the units digit the variant: the second grass step gets
    // 600 + 10 + 2 = 612.
    std::uint32_t seed = 600 + static_cast<std::uint32_t>(surface) * 10 + static_cast<std::uint32_t>(variant);
    float pitch = variant == 1 ? 1.0f : 0.88f;
    Samples s = silence(0.25f);
    // The heel knock is shared by all surfaces and falls from 120 to 96 Hz, or 12% lower for the
    // second variant; each case below only weights it differently.
    Samples heel = sweep(
        0.08f, [pitch](float t) { return pitch * (120 - 300 * t); }, sine);
    for (size_t i = 0; i < heel.size(); ++i) heel[i] *= decay(timeOf(i), 0.015f);
    switch (surface) {
        case Surface::Concrete: {
            Samples scuff = noise(0.1f, seed);
            bandPass(scuff, 1600 * pitch, 1.2f);
            for (size_t i = 0; i < scuff.size(); ++i) scuff[i] *= decay(timeOf(i), 0.018f);
            mixInto(s, heel, 0.8f);
            mixInto(s, scuff, 1.0f);
            break;
        }
        case Surface::Grass: {
            Samples rustle = noise(0.2f, seed);
            highPass(rustle, 2500);
            // A separate generator decides the crackle, so it does not follow the noise it scales.
            // Around 30% of the samples keep full level and the others drop to 0.3.
            Random r(seed + 1);
            for (size_t i = 0; i < rustle.size(); ++i) {
                float t = timeOf(i);
                float crackle = r.unit() < 0.3f ? 1.0f : 0.3f;  // dry blades snapping, not a smooth hiss
                rustle[i] *= crackle * std::min(1.0f, t / 0.02f) * decay(t, 0.06f);
            }
            mixInto(s, heel, 0.3f);
            mixInto(s, rustle, 1.0f);
            break;
        }
        case Surface::Wood: {
            // Short, low partials sound like a hollow board; the metal case uses higher ones with
            // a longer decay.
            Samples knock = ring(0.2f, {{220 * pitch, 1}, {560 * pitch, 0.5f}, {1130 * pitch, 0.2f}}, 0.04f);
            mixInto(s, knock, 1.0f);
            mixInto(s, heel, 0.5f);
            break;
        }
        case Surface::Metal: {
            Samples clang =
                ring(0.25f, {{910 * pitch, 0.6f}, {1480 * pitch, 0.5f}, {2330 * pitch, 0.4f}}, 0.07f);
            mixInto(s, clang, 0.7f);
            mixInto(s, heel, 0.7f);
            break;
        }
    }
    normalise(s, 0.5f);
    // A 1 ms fade-in, about 22 samples, is half the default and keeps the step's attack crisp.
    edges(s, 0.001f);
    return s;
}

Samples splash() {
    const float len = 1.3f;
    Samples s = noise(len, 701);
    // The copy must be taken before s is high passed, since both bands come from the same noise.
    Samples low = s;
    lowPass(low, 900);
    highPass(s, 1500);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = timeOf(i);
        s[i] = (0.6f * s[i] + 1.5f * low[i]) * std::min(1.0f, t / 0.01f) * decay(t, 0.25f);
    }
    Random r(702);
    // Twelve bubbles start between 0.1 and 1.0 s; each rises by 240 Hz over its 60 ms, and that
    // upward chirp is what makes it sound like a drop.
    for (int k = 0; k < 12; ++k) {
        float f = 500 + 1200 * r.unit();
        Samples bubble = sweep(
            0.06f, [f](float t) { return f + 4000 * t; }, sine);
        for (size_t i = 0; i < bubble.size(); ++i) bubble[i] *= decay(timeOf(i), 0.015f);
        mixInto(s, bubble, 0.15f, static_cast<size_t>((0.1f + 0.9f * r.unit()) * kRate));
    }
    normalise(s, 0.7f);
    edges(s);
    return s;
}

Samples gunshot() {
    Samples s = noise(0.6f, 801);
    lowPass(s, 5000);
    // The crack decays over 30 ms, with a tail at 15% of its level that lasts far longer.
    for (size_t i = 0; i < s.size(); ++i) s[i] *= decay(timeOf(i), 0.03f) + 0.15f * decay(timeOf(i), 0.2f);
    Samples boom = sweep(
        0.3f, [](float t) { return 150 - 250 * t; }, sine);
    for (size_t i = 0; i < boom.size(); ++i) boom[i] *= decay(timeOf(i), 0.05f);
    mixInto(s, boom, 0.8f);
    normalise(s, 0.9f);
    // Only 11 samples of fade-in, because a longer one would dull the crack.
    edges(s, 0.0005f);
    return s;
}

Samples explosion() {
    const float len = 2.6f;
    Samples s = noise(len, 901);
    Samples low = s;
    // Two passes cut twice as steeply as one and leave only the deep rumble. Much level is lost
    // that way, which the factor of 6 below makes up.
    lowPass(low, 180);
    lowPass(low, 180);
    lowPass(s, 1500);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = timeOf(i);
        s[i] = (0.5f * s[i] * decay(t, 0.25f) + 6.0f * low[i] * decay(t, 0.8f)) * std::min(1.0f, t / 0.005f);
    }
    Samples boom = sweep(
        1.0f, [](float t) { return 60 - 30 * t; }, sine);
    for (size_t i = 0; i < boom.size(); ++i) boom[i] *= decay(timeOf(i), 0.3f);
    mixInto(s, boom, 0.6f);
    normalise(s, 0.95f);
    // The rumble is still at about 4% of its envelope when the buffer ends, so it needs a much
    // longer fade-out than the default.
    edges(s, 0.001f, 0.2f);
    return s;
}

Samples rotorLoop() {
    // Twenty blade passes a second: a thump of filtered noise each time, over a low whine.
    const float passes = 20;
    Samples air = noise(1.0f, 1001);
    lowPass(air, 500, true);
    lowPass(air, 500, true);
    Samples s = silence(1.0f);
    for (size_t i = 0; i < s.size(); ++i) {
        // p runs from 0 to 1 within each blade pass, so the thump jumps to full level and has
        // fallen to about 1% halfway through. Twenty passes and 220 whine cycles both fit the
        // second exactly.
        float p = std::fmod(timeOf(i) * passes, 1.0f);
        float thump = std::exp(-p * 9);
        s[i] = air[i] * (0.3f + 2.5f * thump) + 0.08f * std::sin(kTau * 220 * timeOf(i));
    }
    normalise(s, 0.7f);
    return s;
}

// Tyre squeal: a narrow band of noise over a tone that wavers three times a second (whole cycles, so the
// loop closes).
Samples skidLoop() {
    Samples s = noise(1.0f, 1401);
    bandPass(s, 1150, 5);
    // The narrow filter leaves the noise at a level that is hard to foretell, so it is brought to
    // a peak of 1 first; only then does the 0.8 for the tone mean a fixed balance.
    normalise(s, 1);
    mixInto(s,
            sweep(
                1.0f, [](float t) { return 980 + 45 * std::sin(kTau * 3 * t); },
                [](float p) { return 0.6f * sine(p) + 0.4f * triangleWave(p); }),
            0.8f);
    lowPass(s, 3000, true);
    normalise(s, 0.5f);
    return s;
}

// Tyres on loose ground: a low rumble under sparse grains of grit.
Samples gravelLoop() {
    Samples s = noise(1.0f, 1402);
    lowPass(s, 250, true);
    normalise(s, 0.6f);
    Random r(1403);
    Samples grains = silence(1.0f);
    // About 88 of the 22050 samples become single spikes of random height. The low pass after this
    // spreads each into a short tick, and being circular it carries a late tick over the loop
    // point.
    for (size_t i = 0; i < grains.size(); ++i)
        if (r.unit() < 0.004f) grains[i] = r.signedUnit();
    lowPass(grains, 2800, true);
    normalise(grains, 1);
    mixInto(s, grains);
    normalise(s, 0.5f);
    return s;
}

// Tyres through grass: a soft hiss that swells four times a second.
Samples grassLoop() {
    Samples s = noise(1.0f, 1404);
    highPass(s, 1200, true);
    lowPass(s, 5000, true);
    // The level moves between 0.4 and 1.0, and four whole swells fit the second, so the gain
    // matches at both ends.
    for (size_t i = 0; i < s.size(); ++i) s[i] *= 0.7f + 0.3f * std::sin(kTau * 4 * timeOf(i));
    normalise(s, 0.3f);
    return s;
}

Samples clockTick() {
    Samples s = noise(0.05f, 1101);
    bandPass(s, 3200, 5);
    for (size_t i = 0; i < s.size(); ++i) s[i] *= decay(timeOf(i), 0.005f);
    // A faint 2400 Hz ring under the filtered noise gives the tick some pitch.
    mixInto(s, ring(0.05f, {{2400, 0.3f}}, 0.01f));
    normalise(s, 0.5f);
    edges(s, 0.0005f);
    return s;
}

Samples brass(float f, float len) {
    Samples s = sweep(
        len, [f](float t) { return f * (1 + 0.004f * std::sin(kTau * 5 * t)); }, saw);
    // The cutoff follows the note at four times its frequency, so high and low notes keep a
    // similar tone colour.
    lowPass(s, f * 4);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = timeOf(i);
        // A 30 ms attack and a 100 ms release; a 0.16 s note therefore begins to fade at 0.06 s.
        // The last sample's time is always short of len, so the release factor stays positive.
        s[i] *= std::min(1.0f, t / 0.03f) * std::min(1.0f, (len - t) / 0.1f);
    }
    return s;
}

Samples missionSuccess() {
    Samples s = silence(2.0f);
    const float notes[] = {523.25f, 659.25f, 783.99f};
    // Three short notes start at 0, 0.14 and 0.28 s, and the held chord enters at 0.45 s, just
    // after the last one ends. The chord stops at 1.85 s, inside the 2 s buffer.
    for (int k = 0; k < 3; ++k)
        mixInto(s, brass(notes[k], 0.16f), 0.5f, static_cast<size_t>(0.14f * static_cast<float>(k) * kRate));
    for (float f : {523.25f, 659.25f, 783.99f, 1046.5f})
        mixInto(s, brass(f, 1.4f), 0.3f, static_cast<size_t>(0.45f * kRate));
    normalise(s, 0.7f);
    edges(s);
    return s;
}

// A voice: a falling glottal buzz through two formants (the vowel), with a breathy onset.
Samples cry(float pitch, float f1, float f2, float len, std::uint32_t seed) {
    Samples buzz = sweep(
        len, [=](float t) { return pitch * (1.15f - 0.4f * t / len) * (1 + 0.02f * std::sin(kTau * 6 * t)); },
        saw);
    // Both filters work on copies of the same buzz, side by side; run one after the other they
    // would keep only what the two narrow bands share.
    Samples a = buzz, b = buzz;
    bandPass(a, f1, 6);
    bandPass(b, f2, 8);
    Samples breath = noise(len, seed);
    bandPass(breath, f2, 2);
    Samples s = silence(len);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = timeOf(i);
        // The level rises over 40 ms and falls in a straight line through the second half.
        float env = std::min(1.0f, t / 0.04f) * std::min(1.0f, (len - t) / (len * 0.5f));
        s[i] = env * (a[i] + 0.6f * b[i] + 0.15f * breath[i] * decay(t, 0.1f));
    }
    normalise(s, 0.7f);
    edges(s);
    return s;
}

// ------------------------------------------------------------------------------------------------ music

float midi(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

// One piece of music as render() reads it. addSounds() fills it by position, so the field order is
// part of its use. The chord list must not be empty; when it is shorter than the piece it starts
// over, and the first note of each chord is its bass root.
struct Song {
    float bpm;
    int bars;
    std::vector<std::vector<int>> chords;  // one per bar, MIDI notes
    // Counted in semitones despite the name: -24 puts the bass two octaves below the chord's first
    // note.
    int bassOctaveShift = -24;
    // The part of a sixteenth by which odd steps come late; 0 plays them straight.
    float swing = 0;
    enum Style { Stroll, Drive, Tense } style;
    std::uint32_t seed;
};

// Renders into a stereo loop; anything ringing past the end wraps to the start, so the loop is seamless.
Samples render(const Song& song) {
    // At 96 beats a minute a beat is 0.625 s, so 16 bars of four beats last 40 s, or 882000
    // frames.
    const float beat = 60.0f / song.bpm;
    const float length = beat * 4 * static_cast<float>(song.bars);
    const size_t frames = static_cast<size_t>(std::lround(length * kRate));
    Samples left(frames, 0), right(frames, 0);
    auto add = [&](const Samples& src, float at, float gain, float pan) {
        size_t start = static_cast<size_t>(std::lround(at * kRate));
        // The squares of the two gains add up to gain squared, so a sound keeps its loudness
        // wherever it is placed. Pan runs from -1 (left) to 1 (right); beyond that a root would be
        // taken of a negative number.
        float gl = gain * std::sqrt(0.5f * (1 - pan)), gr = gain * std::sqrt(0.5f * (1 + pan));
        for (size_t i = 0; i < src.size(); ++i) {
            // The modulo is what wraps a tail: a note begun in the last step goes on sounding in
            // the first frames.
            size_t k = (start + i) % frames;
            left[k] += gl * src[i];
            right[k] += gr * src[i];
        }
    };
    auto pluck = [](float f, float len, float bright) {
        Samples s = sweep(
            len, [f](float) { return f; },
            [bright](float p) { return (1 - bright) * triangleWave(p) + bright * saw(p); });
        // The 3 ms ramp hides the step at the start of the saw and triangle, and the decay brings
        // the note down to about 5% by its end.
        for (size_t i = 0; i < s.size(); ++i)
            s[i] *= decay(timeOf(i), len / 3) * std::min(1.0f, timeOf(i) / 0.003f);
        lowPass(s, f * 6);
        return s;
    };
    auto pad = [](const std::vector<int>& chord, float len) {
        Samples s = silence(len);
        for (int n : chord)
            mixInto(
                s,
                sweep(
                    len, [n](float t) { return midi(n) * (1 + 0.003f * std::sin(kTau * 0.7f * t)); }, saw),
                0.25f);
        lowPass(s, 1400);
        for (size_t i = 0; i < s.size(); ++i) {
            float t = timeOf(i);
            // Each pad fades in and out over 0.3 s, so the change of chord at the bar line is
            // soft.
            s[i] *= std::min(1.0f, t / 0.3f) * std::min(1.0f, (len - t) / 0.3f);
        }
        return s;
    };
    // One generator serves the tune and, in the Tense style, the hat levels. The draws happen in
    // step order, so adding or skipping one changes every later choice in the piece.
    Random r(song.seed);
    // The drum hits are made once and mixed in at each use. The kick drops quickly from 170
    // towards 50 Hz, which gives it its punch.
    Samples kick = sweep(
        0.3f, [](float t) { return 50 + 120 * std::exp(-t * 30); }, sine);
    for (size_t i = 0; i < kick.size(); ++i) kick[i] *= decay(timeOf(i), 0.09f);
    Samples snare = noise(0.2f, song.seed + 1);
    bandPass(snare, 1800, 0.8f);
    for (size_t i = 0; i < snare.size(); ++i) snare[i] *= decay(timeOf(i), 0.05f);
    mixInto(snare, ring(0.2f, {{190, 0.5f}}, 0.04f));
    Samples hat = noise(0.05f, song.seed + 2);
    highPass(hat, 7000);
    for (size_t i = 0; i < hat.size(); ++i) hat[i] *= decay(timeOf(i), 0.012f);
    Samples tom = sweep(
        0.3f, [](float t) { return 140 - 60 * t; }, sine);
    for (size_t i = 0; i < tom.size(); ++i) tom[i] *= decay(timeOf(i), 0.1f);

    const float sixteenth = beat / 4;
    for (int bar = 0; bar < song.bars; ++bar) {
        const std::vector<int>& chord = song.chords[static_cast<size_t>(bar) % song.chords.size()];
        float barStart = static_cast<float>(bar) * beat * 4;
        add(pad(chord, beat * 4), barStart, song.style == Song::Tense ? 0.25f : 0.35f, 0);
        for (int step = 0; step < 16; ++step) {
            // At 96 beats a minute with a swing of 0.25, odd steps come about 39 ms late.
            float t =
                barStart + sixteenth * static_cast<float>(step) + (step % 2 ? song.swing * sixteenth : 0);
            int root = chord[0] + song.bassOctaveShift;
            // The second half carries a tune over the accompaniment, so the loop is not one bar again and
            // again.
            const bool tune = bar >= song.bars / 2;
            // The random draw comes last in the test, so it is made only on these five steps of
            // the second half; about one in five stays silent.
            if (tune && (step == 0 || step == 3 || step == 6 || step == 10 || step == 12) &&
                r.unit() < 0.8f) {
                int note = chord[static_cast<size_t>(r.next() % chord.size())] + 12;
                float len = song.style == Song::Stroll ? beat * 0.9f : sixteenth * 2.5f;
                add(pluck(midi(note), len, song.style == Song::Stroll ? 0.2f : 0.5f), t, 0.3f, 0.2f);
            }
            switch (song.style) {
                // Kick and snare alternate on the beats and the hats are louder on them. The bass
                // moves up a fifth on the third beat, while the chord notes are picked in turn,
                // left on the beat and right off it.
                case Song::Stroll:
                    if (step % 8 == 0) add(kick, t, 0.6f, 0);
                    if (step % 8 == 4) add(snare, t, 0.25f, 0.1f);
                    if (step % 2 == 0) add(hat, t, step % 4 ? 0.12f : 0.2f, 0.4f);
                    if (step % 4 == 0)
                        add(pluck(midi(step == 8 ? root + 7 : root), beat * 0.9f, 0.1f), t, 0.5f, -0.1f);
                    if (step % 2 == 0)
                        add(pluck(midi(chord[static_cast<size_t>(step / 2) % chord.size()] + 12), beat * 0.8f,
                                  0.3f),
                            t, 0.22f, step % 4 ? 0.5f : -0.5f);
                    break;
                // The kick falls on every beat with hats on the odd steps between, and the bass
                // jumps an octave every second sixteenth. The plucks on every third step cut
                // across the beat.
                case Song::Drive:
                    if (step % 4 == 0) add(kick, t, 0.8f, 0);
                    if (step % 8 == 4) add(snare, t, 0.45f, 0);
                    if (step % 2 == 1) add(hat, t, 0.2f, 0.3f);
                    if (step % 2 == 0)
                        add(pluck(midi(root + (step % 4 ? 12 : 0)), sixteenth * 1.8f, 0.6f), t, 0.45f, 0);
                    if (step % 3 == 0)
                        add(pluck(midi(chord[static_cast<size_t>(step) % chord.size()] + 12), beat * 0.6f,
                                  0.7f),
                            t, 0.2f, (step % 6 ? 0.4f : -0.4f));
                    break;
                // Every step has a hat of varying level and a short bass note. The bass moves up a
                // semitone just before each beat, and that clash makes the tension.
                case Song::Tense:
                    if (step % 4 == 0 || step == 10) add(kick, t, 0.75f, 0);
                    if (step == 4 || step == 12) add(snare, t, 0.4f, 0);
                    add(hat, t, 0.1f + 0.08f * r.unit(), 0.3f);
                    add(pluck(midi(root + (step % 4 == 3 ? 1 : 0)), sixteenth * 0.9f, 0.8f), t, 0.4f, -0.1f);
                    if (step % 8 == 6) add(tom, t, 0.4f, -0.3f);
                    if (step % 4 == 2)
                        add(pluck(midi(chord.back() + 12), sixteenth * 1.5f, 0.9f), t, 0.15f, 0.5f);
                    break;
            }
        }
    }
    Samples out(frames * 2);
    float peak = 0;
    // One peak is taken over both channels, so they are scaled alike and the panning is kept.
    for (size_t i = 0; i < frames; ++i) peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    for (size_t i = 0; i < frames; ++i) {
        out[2 * i] = left[i] * 0.8f / peak;
        out[2 * i + 1] = right[i] * 0.8f / peak;
    }
    return out;
}

// A quality of 0.3 sits in the lower half of the encoder's range, which keeps the long loops
// small.
Bytes music(const Song& song) { return oggFile(render(song), 2, kRate, 0.3f); }

}  // namespace

// Gives the catalogue one path and one callback per sound; the synthesis sits inside the
// callbacks, so registering costs next to nothing. The callbacks take their values by copy,
// because the loop variables are gone once this function returns.
void addSounds(Catalogue& c) {
    c.addFile("audio/engine.wav", [] { return wav(engineLoop()); });
    c.addFile("audio/horn.wav", [] { return wav(horn()); });
    c.addFile("audio/siren.wav", [] { return wav(siren()); });
    c.addFile("audio/crash.wav", [] { return wav(crash()); });
    c.addFile("audio/coin.wav", [] { return wav(coin()); });
    c.addFile("audio/buy.wav", [] { return wav(buy()); });
    c.addFile("audio/spawn.wav", [] { return wav(spawn()); });
    c.addFile("audio/door_open.wav", [] { return wav(doorOpen()); });
    c.addFile("audio/door_close.wav", [] { return wav(doorClose()); });
    const std::pair<const char*, Surface> surfaces[] = {{"concrete", Surface::Concrete},
                                                        {"grass", Surface::Grass},
                                                        {"wood", Surface::Wood},
                                                        {"metal", Surface::Metal}};
    for (auto [name, surface] : surfaces)
        for (int v = 1; v <= 2; ++v)
            c.addFile(std::string("audio/step_") + name + "_" + std::to_string(v) + ".wav",
                      [surface, v] { return wav(footstep(surface, v)); });
    c.addFile("audio/splash.wav", [] { return wav(splash()); });
    c.addFile("audio/gunshot.wav", [] { return wav(gunshot()); });
    c.addFile("audio/explosion.wav", [] { return wav(explosion()); });
    c.addFile("audio/rotor.wav", [] { return wav(rotorLoop()); });
    c.addFile("audio/clock_tick.wav", [] { return wav(clockTick()); });
    c.addFile("audio/skid.wav", [] { return wav(skidLoop()); });
    c.addFile("audio/gravel.wav", [] { return wav(gravelLoop()); });
    c.addFile("audio/grass.wav", [] { return wav(grassLoop()); });
    c.addFile("audio/mission_success.wav", [] { return wav(missionSuccess()); });
    c.addFile("audio/cry_1.wav", [] { return wav(cry(260, 800, 1250, 0.6f, 1201)); });  // "ah!"
    c.addFile("audio/cry_2.wav", [] { return wav(cry(330, 550, 900, 0.7f, 1202)); });   // "oh!"
    c.addFile("audio/cry_3.wav", [] { return wav(cry(200, 600, 1800, 0.5f, 1203)); });  // "eh!"
    c.addFile("audio/music_foot.ogg", [] {
        return music({96,
                      16,
                      {{60, 64, 67, 72}, {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 59, 62, 67}},
                      -24,
                      0.25f,
                      Song::Stroll,
                      1301});
    });
    c.addFile("audio/music_drive.ogg", [] {
        return music(
            {124, 16, {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}}, -24, 0, Song::Drive, 1302});
    });
    c.addFile("audio/music_mission.ogg", [] {
        return music(
            {140, 16, {{50, 53, 57}, {46, 50, 53}, {43, 46, 50}, {45, 49, 52}}, -24, 0, Song::Tense, 1303});
    });
}

}  // namespace assets
