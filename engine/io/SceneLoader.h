// Loads a JSON scene file into a runtime, with the textures, sounds and skins it names.
//
// A scene that cannot be loaded raises LoadError with one message naming the file, the place in
// it (a JSON pointer such as /objects/12/components/0/flightSpeed) and what was expected. The
// caller discards the runtime then: a scene is loaded whole or not at all.
#pragma once

#include "engine/core/Fields.h"
#include "engine/runtime/Runtime.h"

#include <chrono>
#include <filesystem>
#include <memory>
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
// And objects: at most 65536 in a scene (the game's own has about 210; a test loads a chain of
// 60000 parents), as many components in all, the objects counted before they are parsed (600,000
// small objects took 501 MB); and the assets the scenes of one store (one runtime's,
// or games sharing one) load come to at most 256 MB decoded (four bytes a pixel, four a sample;
// the game's own to about 40 MB): the file that would take them past it is named.
inline constexpr size_t maxSceneObjects = 65536;
inline constexpr size_t maxSceneComponents = 65536;
inline constexpr size_t maxSceneAssetBytes = size_t{256} << 20;

// Loads `sceneFile` into `runtime`. Asset paths in the scene are relative to `assetsRoot`
// (by default the scene file's folder); absolute paths and paths that leave it are refused.
void loadScene(Runtime& runtime, const ComponentRegistry& registry, const std::filesystem::path& sceneFile,
               const std::filesystem::path& assetsRoot = {});

// A scene file read and parsed, not yet loaded into a runtime: a start-up that runs in short
// steps (the browser's, where each step is a task of the page) parses the file in one step and
// loads the scene in the next.
class ParsedScene {
public:
    ~ParsedScene();
    ParsedScene(const ParsedScene&) = delete;
    ParsedScene& operator=(const ParsedScene&) = delete;
    const std::filesystem::path& file() const;

private:
    struct Document;
    explicit ParsedScene(std::unique_ptr<Document> document);
    std::unique_ptr<Document> document_;
    friend std::shared_ptr<const ParsedScene> parseSceneFile(const std::filesystem::path& sceneFile);
    friend class SceneParse;
    friend void loadScene(Runtime& runtime, const ComponentRegistry& registry, const ParsedScene& scene,
                          const std::filesystem::path& assetsRoot);
    friend class SceneLoad;
};

// Reads and parses `sceneFile`; raises LoadError for a file that cannot be read or is not JSON.
std::shared_ptr<const ParsedScene> parseSceneFile(const std::filesystem::path& sceneFile);

// The same in steps: the file is read and its shape checked at once, its objects parsed a step's
// worth at a time (at least one a step), so that no step holds up a browser's page for long. A
// file that is not JSON raises the LoadError parseSceneFile raises, in the step that finds it.
class SceneParse {
public:
    explicit SceneParse(const std::filesystem::path& sceneFile);
    ~SceneParse();
    SceneParse(const SceneParse&) = delete;
    SceneParse& operator=(const SceneParse&) = delete;
    bool step(std::chrono::steady_clock::duration budget);  // true once the whole file is parsed
    std::shared_ptr<const ParsedScene> take();              // once step() has said so

private:
    struct Work;
    std::unique_ptr<Work> work_;
    std::shared_ptr<const ParsedScene> parsed_;
};

// Loads a parsed scene as loadScene loads its file: every other error is raised here.
void loadScene(Runtime& runtime, const ComponentRegistry& registry, const ParsedScene& scene,
               const std::filesystem::path& assetsRoot = {});

// A parsed scene loaded into a runtime in steps of about `budget` each (at least one object a
// step): its objects are created, then given their parents and components, whose assets load as
// they are named. The runtime must not run until step() has answered true; an error is raised
// by the step that meets it, as loadScene raises it.
class SceneLoad {
public:
    SceneLoad(Runtime& runtime, const ComponentRegistry& registry, std::shared_ptr<const ParsedScene> scene,
              const std::filesystem::path& assetsRoot = {});
    ~SceneLoad();
    SceneLoad(const SceneLoad&) = delete;
    SceneLoad& operator=(const SceneLoad&) = delete;
    // True once the whole scene is in.
    bool step(std::chrono::steady_clock::duration budget);

private:
    struct Work;
    std::unique_ptr<Work> work_;
    bool done_ = false;
};

// The same from scene text in memory; `sceneName` names it in errors.
void loadSceneText(Runtime& runtime, const ComponentRegistry& registry, const std::string& text,
                   const std::filesystem::path& sceneName, const std::filesystem::path& assetsRoot);

// Asset path check shared by every loader: true for a relative path that stays inside the root.
bool isSafeAssetPath(const std::string& path);

}  // namespace engine
