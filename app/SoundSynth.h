// The game's sound effects, synthesised: the desktop's WAV files in assets/sounds are written by
// tools/make_sounds from this code, and the browser makes the very same sounds at start-up
// instead of downloading them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace app {

constexpr int kSoundRate = 22050;  // samples a second, mono

struct SynthSound {
    std::string file;              // under sounds/, as the scene names it: "bust.wav"
    std::vector<int16_t> samples;  // 16-bit, peaking at -3 dBFS
};

// Every sound of the game, in a fixed order. Deterministic: the same samples on every run.
std::vector<SynthSound> synthesiseSounds();
// The same one at a time (the browser makes one in each step of its start-up): soundCount()
// sounds, synthesiseSound(i) the i-th of synthesiseSounds().
size_t soundCount();
SynthSound synthesiseSound(size_t index);

// The same sound made a part at a time, the browser's way: the longest sounds take a slow phone
// longer than a step of its start-up may. step() adds the next part and says whether every part
// is in; take() adds any left and gives the sound, as synthesiseSound(index) does.
class SoundInParts {
public:
    explicit SoundInParts(size_t index);
    ~SoundInParts();
    SoundInParts(const SoundInParts&) = delete;
    SoundInParts& operator=(const SoundInParts&) = delete;
    bool step();
    SynthSound take();

private:
    struct Work;
    std::unique_ptr<Work> work_;
};

// A 16-bit PCM mono WAV file of `samples` at kSoundRate.
std::vector<uint8_t> wavFile(const std::vector<int16_t>& samples);

}  // namespace app
