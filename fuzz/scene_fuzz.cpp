// Scene text of any shape: it loads, or it is refused with a LoadError; nothing else may come
// out. A scene that loads with one match controller is started and runs a few frames, so the
// values it put in the fields reach the game's code too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/io/SceneLoader.h"
#include "engine/runtime/Runtime.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Runtime runtime;
    runtime.setErrorStream(nullptr);
    try {
        engine::loadSceneText(runtime, fuzzing::gameRegistry(), std::string(reinterpret_cast<const char*>(data), size),
                              "scene.json", fuzzing::assetsDir());
    } catch (const engine::LoadError&) {
        return 0;
    }
    if (runtime.scene().componentsOfType<game::MatchController>().size() != 1) return 0;
    runtime.start();
    for (int i = 0; i < 3; ++i) runtime.frame(1.0f / 60, {{engine::InputEvent::Type::Press, 400, 300}});
    runtime.frame(1.0f / 60, {{engine::InputEvent::Type::Release, 400, 300}});
    (void)runtime.takeErrors();
    return 0;
}
