#include "app/DrawnArt.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "art/DrawnImages.h"
#include "engine/io/Assets.h"
#include "engine/io/SceneLoader.h"

namespace app {

void addDrawnImages(engine::AssetStore& store, const std::filesystem::path& texturesFolder) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(texturesFolder, ec);
    std::map<std::string, std::shared_ptr<const engine::Texture>> letterings;
    for (const art::DrawnImage& image : art::drawnImages()) {
        std::shared_ptr<const engine::Texture>& lettering = letterings[image.lettering];
        const std::filesystem::path file = folder / "lettering" / image.lettering;
        if (!lettering) lettering = engine::loadTexture(file, "textures/lettering/" + image.lettering);
        if (lettering->width() != image.width || lettering->height() != image.letteringHeight)
            throw engine::LoadError(file.string() + ": the lettering is " + std::to_string(lettering->width()) + "x" +
                                    std::to_string(lettering->height()) + " pixels where " + image.name + " needs " +
                                    std::to_string(image.width) + "x" + std::to_string(image.letteringHeight));
        store.add((folder / image.name).string(),
                  std::make_unique<engine::Texture>("textures/" + image.name, image.width, image.height,
                                                    [image, lettering, file] {
                                                        // The mask is the grey file's level, the red of its decoded
                                                        // pixels.
                                                        const std::vector<uint8_t>& rgba = lettering->rgba();
                                                        std::vector<uint8_t> coverage(rgba.size() / 4);
                                                        for (size_t i = 0; i < coverage.size(); ++i)
                                                            coverage[i] = rgba[i * 4];
                                                        lettering->releasePixels();
                                                        return art::drawImage(image, coverage);
                                                    }));
    }
}

}  // namespace app
