// Sound bytes of any kind: a clip with a positive rate and samples within -1..1, or a LoadError;
// a clip that loads is mixed once, as a device would pull it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/io/Assets.h"
#include "engine/io/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const auto clip = engine::decodeAudioClip(std::vector<uint8_t>(data, data + size), "fuzz.wav", "fuzz.wav");
        if (clip->sampleRate() <= 0) std::abort();
        for (const float s : clip->samples())
            if (!(s >= -1.0f && s <= 1.0f)) std::abort();
        engine::AudioMixer mixer;
        mixer.play(*clip, 1);
        std::vector<float> out(256, 0);
        mixer.mix(out.data(), 256, 48000);
        for (const float s : out)
            if (!std::isfinite(s)) std::abort();
    } catch (const engine::LoadError&) {
    }
    return 0;
}
