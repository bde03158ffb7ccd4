// The game's sound effects, synthesised from sine partials, band-limited saw and square waves
// and filtered noise. The noise comes from a fixed-seed generator, so every run makes the same
// samples. Each sound gets a short fade in and out (no clicks) and is scaled to peak at -3 dBFS.
#include "app/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace app {
namespace {

constexpr int kRate = kSoundRate;
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kNyquistGuard = 0.45f * kRate;  // highest partial we allow

using Buffer = std::vector<float>;

Buffer silence(float seconds) { return Buffer(static_cast<size_t>(std::lround(seconds * kRate)), 0.0f); }

float seconds_at(size_t i) { return static_cast<float>(i) / kRate; }

// Small xorshift generator: same noise on every machine and every run.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    float next() {  // uniform in [-1, 1)
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

// Band-pass biquad with 0 dB peak gain.
struct BandPass {
    float b0, b2, a1, a2;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    BandPass(float freq, float q) {
        float w = kTwoPi * freq / kRate;
        float alpha = std::sin(w) / (2.0f * q);
        float a0 = 1.0f + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0f * std::cos(w) / a0;
        a2 = (1.0f - alpha) / a0;
    }
    float run(float x) {
        float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Resonant low-pass (state-variable form) whose cutoff can move every sample.
struct SweepLowPass {
    float low = 0, band = 0;
    float run(float x, float cutoff, float q) {
        float f = 2.0f * std::sin(kPi * std::min(cutoff, kRate / 7.0f) / kRate);
        low += f * band;
        float high = x - low - band / q;
        band += f * high;
        return low;
    }
};

// Attack then exponential decay.
float env_ad(float t, float attack, float decay) {
    if (t < 0.0f) return 0.0f;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Attack, hold, release: for held notes.
float env_ahr(float t, float attack, float length, float release) {
    if (t < 0.0f || t > length) return 0.0f;
    float a = t < attack ? t / attack : 1.0f;
    float r = t > length - release ? (length - t) / release : 1.0f;
    return a * r;
}

// Bell-like note: a few sine partials, higher ones dying away faster.
void add_bell(Buffer& buf, float start, float freq, float amp, float decay, float brightness) {
    struct Partial {
        float ratio, gain, decay_scale;
    };
    const Partial partials[] = {{1.0f, 1.0f, 1.0f}, {2.0f, 0.45f, 0.6f}, {3.0f, 0.2f, 0.4f}, {4.07f, 0.1f, 0.3f}};
    for (size_t i = static_cast<size_t>(start * kRate); i < buf.size(); ++i) {
        float t = seconds_at(i) - start;
        float s = 0.0f;
        for (const Partial& p : partials) {
            float f = freq * p.ratio;
            if (f > kNyquistGuard) continue;
            float g = p.ratio == 1.0f ? p.gain : p.gain * brightness;
            s += g * std::sin(kTwoPi * f * t) * env_ad(t, 0.004f, decay * p.decay_scale);
        }
        buf[i] += amp * s;
    }
}

// Band-limited sawtooth (all harmonics, the k-th at 1/k^tilt) or square (odd harmonics) sample
// for a running phase measured in cycles, with the given fundamental. The harmonics' sines come
// from the recurrence sin((k+2)x) = 2 cos(2x) sin(kx) - sin((k-2)x), a multiplication and a
// subtraction each instead of a sine, the odd and the even ones in two chains side by side: the
// low notes have up to 75 harmonics, and the browser makes these sounds while the game starts.
float harmonic_sum(double phase, float freq, bool even_too, float tilt) {
    // The weights 1/k^tilt, kept while the tilt stays (it moves only in a note's attack).
    static float weights_tilt = -1.0f;
    static std::vector<float> weights;
    if (tilt != weights_tilt) {
        weights_tilt = tilt;
        weights.assign(1, 0.0f);
    }
    const int harmonics = static_cast<int>(std::ceil(kNyquistGuard / freq)) - 1;
    while (static_cast<int>(weights.size()) <= harmonics + 1) {
        const float k = static_cast<float>(weights.size());
        weights.push_back(tilt == 1.0f ? 1.0f / k : 1.0f / std::pow(k, tilt));
    }
    const double x = static_cast<double>(kTwoPi) * (phase - std::floor(phase));
    const double sin_x = std::sin(x), cos_x = std::cos(x);
    const double twice_cos_2x = 2.0 * (2.0 * cos_x * cos_x - 1.0);
    double odd_before = -sin_x, odd = sin_x;               // sin(-x), sin(x)
    double even_before = 0.0, even = 2.0 * sin_x * cos_x;  // sin(0x), sin(2x)
    double s = 0.0;
    for (int k = 1; k <= harmonics; k += 2) {
        s += odd * static_cast<double>(weights[static_cast<size_t>(k)]);
        if (even_too && k + 1 <= harmonics) s += even * static_cast<double>(weights[static_cast<size_t>(k + 1)]);
        const double odd_next = twice_cos_2x * odd - odd_before;
        const double even_next = twice_cos_2x * even - even_before;
        odd_before = odd;
        odd = odd_next;
        even_before = even;
        even = even_next;
    }
    return static_cast<float>(s);
}

float saw_at(double phase, float freq, float tilt = 1.0f) { return harmonic_sum(phase, freq, true, tilt); }

float square_at(double phase, float freq) { return harmonic_sum(phase, freq, false, 1.0f); }

// Held note with brass-like harmonics and a slow vibrato.
void add_brass(Buffer& buf, float start, float length, float freq, float amp, float vibrato) {
    double phase = 0.0;
    size_t i0 = static_cast<size_t>(start * kRate);
    size_t i1 = std::min(buf.size(), static_cast<size_t>((start + length) * kRate));
    for (size_t i = i0; i < i1; ++i) {
        float t = seconds_at(i) - start;
        float f = freq * (1.0f + vibrato * std::sin(kTwoPi * 5.5f * t) * std::min(1.0f, t / 0.25f));
        phase += f / kRate;
        float e = env_ahr(t, 0.018f, length, std::min(0.12f, length * 0.4f));
        // The tone opens up during the attack, as a horn does.
        float tilt = 2.2f - 0.7f * std::min(1.0f, t / 0.04f);
        buf[i] += amp * e * saw_at(phase, f, tilt);
    }
}

// Fades, then scales the whole sound to peak at -3 dBFS.
void finish(Buffer& buf, float fade_in, float fade_out) {
    size_t n_in = static_cast<size_t>(fade_in * kRate), n_out = static_cast<size_t>(fade_out * kRate);
    for (size_t i = 0; i < n_in && i < buf.size(); ++i)
        buf[i] *= 0.5f - 0.5f * std::cos(kPi * static_cast<float>(i) / n_in);
    for (size_t i = 0; i < n_out && i < buf.size(); ++i)
        buf[buf.size() - 1 - i] *= 0.5f - 0.5f * std::cos(kPi * static_cast<float>(i) / n_out);
    float peak = 0.0f;
    for (float s : buf) peak = std::max(peak, std::fabs(s));
    if (peak <= 0.0f) return;
    const float target = std::pow(10.0f, -3.0f / 20.0f);
    for (float& s : buf) s *= target / peak;
}

// ---------------------------------------------------------------------------
// The sounds

// Each sound is a silence of its length, layers added to it one after another, and its fades.
// The layers are the parts the browser makes a step at a time.
using Layer = void (*)(Buffer&);

// The dart going into the board: a sharp tick of the tip, the woody knock of
// the board and a low thud of the impact.
void dart_hit(Buffer& b) {
    Noise noise(0x0da27u);
    BandPass tick(2600.0f, 1.4f), wood(480.0f, 7.0f), knock(1150.0f, 9.0f);
    double thud_phase = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = seconds_at(i);
        float n = noise.next();
        float s = 0.0f;
        s += 0.55f * tick.run(n * env_ad(t, 0.0005f, 0.004f));
        s += 2.2f * wood.run(n * env_ad(t, 0.0008f, 0.012f)) * env_ad(t, 0.0f, 0.035f);
        s += 1.6f * knock.run(n * env_ad(t, 0.0005f, 0.006f)) * env_ad(t, 0.0f, 0.02f);
        float f = 85.0f + 95.0f * std::exp(-t / 0.018f);
        thud_phase += f / kRate;
        s += 0.8f * std::sin(static_cast<float>(kTwoPi * thud_phase)) * env_ad(t, 0.0015f, 0.04f);
        b[i] = s;
    }
}

// A new leg: three bright bell notes rising through a major chord.
void leg_start(Buffer& b) {
    add_bell(b, 0.00f, 783.99f, 0.8f, 0.22f, 0.9f);   // G5
    add_bell(b, 0.10f, 1046.50f, 0.8f, 0.24f, 0.8f);  // C6
    add_bell(b, 0.20f, 1318.51f, 0.9f, 0.30f, 0.7f);  // E6
}

// End of a turn: a soft two-tone ding-dong, falling a major third.
void turn_over(Buffer& b) {
    add_bell(b, 0.00f, 659.25f, 0.8f, 0.22f, 0.35f);  // E5
    add_bell(b, 0.18f, 523.25f, 0.8f, 0.28f, 0.35f);  // C5
}

// Bust: two low buzzing "wah"s, each sliding down, the second one further.
struct Wah {
    float start, length, f0, f1;
};
void add_wah(Buffer& b, const Wah& w) {
    SweepLowPass filter;
    double phase = 0.0;
    size_t i0 = static_cast<size_t>(w.start * kRate);
    size_t i1 = std::min(b.size(), static_cast<size_t>((w.start + w.length) * kRate));
    for (size_t i = i0; i < i1; ++i) {
        float t = seconds_at(i) - w.start;
        float p = t / w.length;
        float f = w.f0 * std::pow(w.f1 / w.f0, p * p);
        f *= 1.0f + 0.012f * std::sin(kTwoPi * 7.0f * t);
        phase += f / kRate;
        // The filter opens and closes once per note: the "wah".
        float open = std::sin(kPi * std::min(1.0f, p * 1.15f));
        float cutoff = 260.0f + 1700.0f * open * open;
        float s = filter.run(saw_at(phase, f), cutoff, 2.5f);
        b[i] += s * env_ahr(t, 0.015f, w.length, 0.05f);
    }
}

// The touch player wins: a major arpeggio ending on a held, bright chord, and a sparkle on top.
constexpr float c5 = 523.25f, e5 = 659.25f, g5 = 783.99f, c6 = 1046.50f;

// The computer wins: a square-wave motif falling through a minor chord, then
// a low minor third that throbs and rings like a machine.
void player2_motif(Buffer& b) {
    struct Note {
        float start, length, freq;
    };
    const Note motif[] = {{0.00f, 0.14f, 659.25f}, {0.17f, 0.14f, 523.25f}, {0.34f, 0.14f, 440.0f}};
    for (const Note& n : motif) {
        double phase = 0.0;
        size_t i0 = static_cast<size_t>(n.start * kRate);
        size_t i1 = static_cast<size_t>((n.start + n.length) * kRate);
        for (size_t i = i0; i < i1; ++i) {
            float t = seconds_at(i) - n.start;
            phase += n.freq / kRate;
            b[i] += 0.5f * square_at(phase, n.freq) * env_ahr(t, 0.006f, n.length, 0.03f);
        }
    }
}
void add_throb(Buffer& b, float f0) {
    const float start = 0.52f, length = 0.78f;
    double phase = 0.0;
    SweepLowPass filter;
    for (size_t i = static_cast<size_t>(start * kRate); i < b.size(); ++i) {
        float t = seconds_at(i) - start;
        float f = f0 * (1.0f - 0.03f * t);  // sags slowly, like winding down
        phase += f / kRate;
        float tone = filter.run(square_at(phase, f), 1400.0f - 700.0f * t, 1.6f);
        float ring = std::sin(kTwoPi * 55.0f * t);
        float throb = 0.65f + 0.35f * std::cos(kTwoPi * 9.0f * t);
        float s = tone * (0.7f + 0.3f * ring) * throb;
        b[i] += 0.45f * s * env_ahr(t, 0.01f, length, 0.3f);
    }
}

struct Recipe {
    const char* file;
    float seconds;
    std::vector<Layer> layers;  // added in this order
    float fade_in, fade_out;
};
const Recipe recipes[] = {
    {"dart_hit.wav", 0.15f, {dart_hit}, 0.0008f, 0.03f},
    {"leg_start.wav", 0.6f, {leg_start}, 0.002f, 0.08f},
    {"turn_over.wav", 0.5f, {turn_over}, 0.003f, 0.08f},
    {"bust.wav",
     0.6f,
     {[](Buffer& b) {
          add_wah(b, {0.0f, 0.26f, 233.08f, 207.65f});
      },
      [](Buffer& b) {
          add_wah(b, {0.28f, 0.32f, 196.0f, 130.81f});
      }},
     0.002f,
     0.05f},
    {"player1_wins.wav",
     1.3f,
     {[](Buffer& b) {
          add_brass(b, 0.00f, 0.12f, c5, 0.5f, 0.0f);
          add_brass(b, 0.12f, 0.12f, e5, 0.5f, 0.0f);
          add_brass(b, 0.24f, 0.12f, g5, 0.5f, 0.0f);
      },
      [](Buffer& b) { add_brass(b, 0.36f, 0.94f, c6, 0.45f, 0.006f); },
      [](Buffer& b) { add_brass(b, 0.36f, 0.94f, g5, 0.3f, 0.006f); },
      [](Buffer& b) { add_brass(b, 0.36f, 0.94f, e5, 0.3f, 0.006f); },
      [](Buffer& b) { add_brass(b, 0.36f, 0.94f, c5, 0.3f, 0.006f); },
      [](Buffer& b) { add_bell(b, 0.36f, 2093.0f, 0.12f, 0.35f, 0.3f); }},
     0.002f,
     0.12f},
    {"player2_wins.wav",
     1.3f,
     {player2_motif, [](Buffer& b) { add_throb(b, 220.0f); }, [](Buffer& b) { add_throb(b, 261.63f); }},  // A3, C4
     0.002f,
     0.12f},
};

}  // namespace

size_t soundCount() { return std::size(recipes); }

struct SoundInParts::Work {
    const Recipe& recipe;
    Buffer buffer;
    size_t layersAdded = 0;
};

SoundInParts::SoundInParts(size_t index) : work_(new Work{recipes[index], silence(recipes[index].seconds)}) {}

SoundInParts::~SoundInParts() = default;

bool SoundInParts::step() {
    Work& w = *work_;
    if (w.layersAdded < w.recipe.layers.size()) w.recipe.layers[w.layersAdded++](w.buffer);
    return w.layersAdded == w.recipe.layers.size();
}

SynthSound SoundInParts::take() {
    while (!step()) {
    }
    Buffer& buf = work_->buffer;
    finish(buf, work_->recipe.fade_in, work_->recipe.fade_out);
    std::vector<int16_t> out;
    out.reserve(buf.size());
    for (float s : buf) out.push_back(static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f)));
    return {work_->recipe.file, std::move(out)};
}

SynthSound synthesiseSound(size_t index) { return SoundInParts(index).take(); }

std::vector<SynthSound> synthesiseSounds() {
    std::vector<SynthSound> sounds;
    for (size_t i = 0; i < soundCount(); ++i) sounds.push_back(synthesiseSound(i));
    return sounds;
}

std::vector<uint8_t> wavFile(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    out.reserve(44 + samples.size() * 2);
    const auto put = [&out](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
    };
    const auto tag = [&out](const char* four) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(four[i]));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    tag("RIFF");
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);              // fmt chunk size
    put(1, 2);               // PCM
    put(1, 2);               // mono
    put(kSoundRate, 4);      // sample rate
    put(kSoundRate * 2, 4);  // byte rate
    put(2, 2);               // block align
    put(16, 2);              // bits per sample
    tag("data");
    put(dataBytes, 4);
    for (int16_t s : samples) put(static_cast<uint16_t>(s), 2);
    return out;
}

}  // namespace app
