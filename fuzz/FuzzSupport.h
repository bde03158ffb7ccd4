// What the fuzz targets share: the tiny asset folder their scenes and skins refer to, and the
// game's component types.
#pragma once

#include <filesystem>

#include "board/BoardSegment.h"
#include "engine/core/Fields.h"
#include "game/MatchController.h"

namespace fuzzing {

// fuzz/assets: one 3x2 image, one short sound, one skin.
inline std::filesystem::path assetsDir() { return std::filesystem::path(DARTS_SOURCE_DIR) / "fuzz" / "assets"; }
inline std::filesystem::path realScenePath() {
    return std::filesystem::path(DARTS_SOURCE_DIR) / "assets" / "scene.json";
}

inline const engine::ComponentRegistry& gameRegistry() {
    static const engine::ComponentRegistry registry = [] {
        engine::ComponentRegistry r = engine::ComponentRegistry::withEngineTypes();
        game::registerGameComponents(r);
        return r;
    }();
    return registry;
}

}  // namespace fuzzing
