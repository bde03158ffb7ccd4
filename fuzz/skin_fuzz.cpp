// Skin files of any shape, loaded as a scene's scoreboard skin: the skin loads or the scene is
// refused with a LoadError naming the skin.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/io/SceneLoader.h"
#include "engine/runtime/Runtime.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The skin is a file the scene names, so each input is written into a private copy of the
// fuzz assets folder.
const std::filesystem::path& workDir() {
    static const std::filesystem::path dir = [] {
        const auto d = std::filesystem::temp_directory_path() / ("darts-skin-fuzz-" + std::to_string(getpid()));
        std::filesystem::remove_all(d);
        std::filesystem::copy(fuzzing::assetsDir(), d, std::filesystem::copy_options::recursive);
        return d;
    }();
    return dir;
}

const std::string scene =
    R"({"objects": [{"name": "Controller", "components": [{"type": "MatchController", "scoreboardSkin": "skins/fuzz.json"}]}]})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(workDir() / "skins" / "fuzz.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::Runtime runtime;
    runtime.setErrorStream(nullptr);
    try {
        engine::loadSceneText(runtime, fuzzing::gameRegistry(), scene, "scene.json", workDir());
    } catch (const engine::LoadError&) {
    }
    return 0;
}
