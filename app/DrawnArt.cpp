#include "app/DrawnArt.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "art/DrawnImages.h"
#include "engine/io/Assets.h"
#include "engine/io/SceneLoader.h"

namespace app {

namespace {

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Where a lettering cut to its ink sits in its image: the PNG's oFFs chunk, in pixels, which
// comes before the pixel data. None for a whole lettering. `bytes` is a PNG whose chunks the
// decoder has found to lie inside it.
std::optional<std::array<int, 2>> placeOfCutLettering(const std::vector<uint8_t>& bytes, const std::string& file) {
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint8_t* chunk = &bytes[at];
        const uint32_t size = be32(chunk);
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0 || std::memcmp(chunk + 4, "IEND", 4) == 0) break;
        if (std::memcmp(chunk + 4, "oFFs", 4) == 0) {
            if (size != 9 || chunk[8 + 8] != 0)
                throw engine::LoadError(file + ": the lettering's place is not in pixels");
            return std::array<int, 2>{static_cast<int32_t>(be32(chunk + 8)), static_cast<int32_t>(be32(chunk + 12))};
        }
        at += 12 + size_t(size);
    }
    return std::nullopt;
}

// The coverage mask of `image`'s whole lettering, one byte a pixel: the grey file's level, the
// red of its decoded pixels, in its place when the file was cut to its ink.
std::vector<uint8_t> letteringMask(const art::DrawnImage& image, const std::filesystem::path& file) {
    // Read once, for its pixels and its place.
    const std::string read = engine::readTextFile(file, engine::maxAssetFileBytes);
    const std::vector<uint8_t> bytes(read.begin(), read.end());
    const auto lettering = engine::decodeTexture(bytes, "textures/lettering/" + image.lettering, file.string());
    const std::optional<std::array<int, 2>> place = placeOfCutLettering(bytes, file.string());
    const int w = lettering->width(), h = lettering->height();
    const std::string size = std::to_string(w) + "x" + std::to_string(h) + " pixels";
    const std::string needed = std::to_string(image.width) + "x" + std::to_string(image.letteringHeight);
    if (!place && (w != image.width || h != image.letteringHeight))
        throw engine::LoadError(file.string() + ": the lettering is " + size + " where " + image.name + " needs " +
                                needed);
    const int x0 = place ? (*place)[0] : 0, y0 = place ? (*place)[1] : 0;
    if (x0 < 0 || y0 < 0 || x0 > image.width - w || y0 > image.letteringHeight - h)
        throw engine::LoadError(file.string() + ": the lettering is " + size + " at " + std::to_string(x0) + "," +
                                std::to_string(y0) + ", outside the " + needed + " of " + image.name);
    const std::vector<uint8_t>& rgba = lettering->rgba();
    std::vector<uint8_t> mask(size_t(image.width) * image.letteringHeight, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) mask[size_t(y + y0) * image.width + x + x0] = rgba[(size_t(y) * w + x) * 4];
    return mask;
}

}  // namespace

std::vector<const engine::Texture*> addDrawnImages(engine::AssetStore& store,
                                                   const std::filesystem::path& texturesFolder) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(texturesFolder, ec);
    std::vector<const engine::Texture*> added;
    for (const art::DrawnImage& image : art::drawnImages()) {
        const std::filesystem::path file = folder / "lettering" / image.lettering;
        // Only looked for now: reading a hundred files would hold up the start, so each is read
        // when its image is first drawn.
        if (!std::filesystem::is_regular_file(file, ec))
            throw engine::LoadError(file.string() + ": the lettering of " + image.name + " is missing");
        auto texture = std::make_unique<engine::Texture>(
            "textures/" + image.name, image.width, image.height,
            [image, file] { return art::drawImage(image, letteringMask(image, file)); });
        added.push_back(texture.get());
        store.add((folder / image.name).string(), std::move(texture));
    }
    return added;
}

}  // namespace app
