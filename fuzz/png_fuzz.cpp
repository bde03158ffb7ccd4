// Image bytes of any kind: a texture of at most 4096x4096 with four bytes a pixel, or a LoadError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/io/Assets.h"
#include "engine/io/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const auto texture = engine::decodeTexture(std::vector<uint8_t>(data, data + size), "fuzz.png", "fuzz.png");
        if (texture->width() < 1 || texture->height() < 1 || texture->width() > engine::maxImageSide ||
            texture->height() > engine::maxImageSide ||
            texture->rgba().size() != size_t(texture->width()) * size_t(texture->height()) * 4)
            std::abort();
    } catch (const engine::LoadError&) {
    }
    return 0;
}
