// make_sounds: writes the darts game's sound effects (app/SoundSynth.cpp) as 16-bit PCM mono
// WAV files at 22050 Hz, the desktop's copies in assets/sounds. The browser makes the same sounds
// itself at start-up.
//
//   usage: make_sounds OUTPUT_DIR

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/SoundSynth.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path out = argv[1];
        std::filesystem::create_directories(out);
        for (const app::SynthSound& sound : app::synthesiseSounds()) {
            const std::filesystem::path path = out / sound.file;
            const std::vector<uint8_t> bytes = app::wavFile(sound.samples);
            std::ofstream file(path, std::ios::binary);
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!file) throw std::runtime_error("cannot write " + path.string());
            std::printf("wrote %s (%.3f s)\n", path.string().c_str(),
                        static_cast<double>(sound.samples.size()) / app::kSoundRate);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sounds: %s\n", e.what());
        return 1;
    }
    return 0;
}
