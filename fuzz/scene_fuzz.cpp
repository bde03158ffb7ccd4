// Scene text of any shape: it loads, or it is refused with a LoadError; nothing else may come
// out. A scene that loads with one match controller is started and played for 300 frames (five
// seconds of game, with taps that aim and stop both gauges), so the values it put in the fields
// reach the game's code, its runtime errors come up, and the list of them stays bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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
    using Type = engine::InputEvent::Type;
    for (int frame = 0; frame < 300; ++frame) {
        std::vector<engine::InputEvent> events;
        // A tap every 40 frames, over the board and the start screen's buttons.
        if (frame % 40 == 0) events.push_back({Type::Press, 400.0f, 300.0f - float(frame % 120)});
        if (frame % 40 == 1) events.push_back({Type::Release, 400.0f, 300.0f - float(frame % 120)});
        runtime.frame(1.0f / 60, events);
    }
    if (runtime.takeErrors().size() > engine::Runtime::maxPendingErrors + 1) std::abort();
    return 0;
}
