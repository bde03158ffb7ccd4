// The browser draws the scoreboard's panels and digits, the buttons, banners and pop-ups itself
// (art/DrawnImages.h) rather than downloading them: they go into the asset store under the
// names of the files they stand for, before the scene loads, so the scene file is the desktop's.
#pragma once

#include <filesystem>
#include <vector>

#include "engine/core/Texture.h"
#include "engine/runtime/AssetStore.h"

namespace app {

// Adds an image for every drawn one to `store`, keyed as the scene loader keys a texture file
// of `texturesFolder`, and answers them; each is drawn when first needed, over its lettering from
// `texturesFolder`/lettering. Raises engine::LoadError naming a lettering file that is missing;
// one that is damaged or of the wrong size raises it when its image is drawn.
std::vector<const engine::Texture*> addDrawnImages(engine::AssetStore& store,
                                                   const std::filesystem::path& texturesFolder);

}  // namespace app
