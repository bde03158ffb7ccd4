// Loads a JSON scene file into a runtime, with the textures, sounds and skins it names.
//
// A scene that cannot be loaded raises LoadError with one message naming the file, the place in
// it (a JSON pointer such as /objects/12/components/0/flightSpeed) and what was expected. The
// caller discards the runtime then: a scene is loaded whole or not at all.
#pragma once

#include "engine/core/Fields.h"
#include "engine/runtime/Runtime.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace engine {

class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How much geometry a scene may ask for: a mesh of at most 65536 vertices (a lathe's profile
// points times its sides), a scene of at most 262144 in all (the game's own has about 4000), so
// a small file cannot make the loader and the renderer take gigabytes.
inline constexpr size_t maxMeshVertices = 65536;
inline constexpr size_t maxSceneVertices = 262144;

// Loads `sceneFile` into `runtime`. Asset paths in the scene are relative to `assetsRoot`
// (by default the scene file's folder); absolute paths and paths that leave it are refused.
void loadScene(Runtime& runtime, const ComponentRegistry& registry, const std::filesystem::path& sceneFile,
               const std::filesystem::path& assetsRoot = {});

// The same from scene text in memory; `sceneName` names it in errors.
void loadSceneText(Runtime& runtime, const ComponentRegistry& registry, const std::string& text,
                   const std::filesystem::path& sceneName, const std::filesystem::path& assetsRoot);

// Asset path check shared by every loader: true for a relative path that stays inside the root.
bool isSafeAssetPath(const std::string& path);

}  // namespace engine
