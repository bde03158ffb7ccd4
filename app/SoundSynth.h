// The game's sound effects, synthesised: the desktop's WAV files in assets/sounds are written by
// tools/make_sounds from this code, and the browser makes the very same sounds at start-up
// instead of downloading them.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A 16-bit PCM mono WAV file of `samples` at kSoundRate.
std::vector<uint8_t> wavFile(const std::vector<int16_t>& samples);

}  // namespace app
