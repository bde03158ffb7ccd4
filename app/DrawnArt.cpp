#include "app/DrawnArt.h"

#include <memory>
#include <string>
#include <vector>

#include "art/DrawnImages.h"
#include "engine/io/Assets.h"
#include "engine/io/SceneLoader.h"

namespace app {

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
        auto texture =
            std::make_unique<engine::Texture>("textures/" + image.name, image.width, image.height, [image, file] {
                const auto lettering = engine::loadTexture(file, "textures/lettering/" + image.lettering);
                if (lettering->width() != image.width || lettering->height() != image.letteringHeight)
                    throw engine::LoadError(file.string() + ": the lettering is " + std::to_string(lettering->width()) +
                                            "x" + std::to_string(lettering->height()) + " pixels where " + image.name +
                                            " needs " + std::to_string(image.width) + "x" +
                                            std::to_string(image.letteringHeight));
                // The mask is the grey file's level, the red of its decoded pixels.
                const std::vector<uint8_t>& rgba = lettering->rgba();
                std::vector<uint8_t> coverage(rgba.size() / 4);
                for (size_t i = 0; i < coverage.size(); ++i) coverage[i] = rgba[i * 4];
                return art::drawImage(image, coverage);
            });
        added.push_back(texture.get());
        store.add((folder / image.name).string(), std::move(texture));
    }
    return added;
}

}  // namespace app
