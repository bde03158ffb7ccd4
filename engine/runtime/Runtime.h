// The runtime: owns the scene and its assets, the GUI state and the mixer, runs start-up and
// frames, and makes its frame state the one the static engine services (Time, Input, Screen,
// Random, GameObject::Find, GUI, PlayOneShot) refer to. It sits above core, physics, gui and
// audio, which know nothing of it.
//
// One frame (Runtime::frame):
//   1. the input state takes this frame's touch events;
//   2. every behaviour's Update, in scene order;
//   3. OnGUI once per GUI event: each touch event, then layout, then repaint.
// A behaviour whose type does not declare Update or OnGUI is not called for it.
// Every message call runs in its own try block; a runtime error ends that call only and is
// reported once (repeats of the same error are counted, not printed again).
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Scene.h"
#include "engine/core/Services.h"
#include "engine/gui/Gui.h"
#include "engine/runtime/AssetStore.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

struct ErrorReport {
    std::string type;
    std::string message;
    std::string component;
    std::string messageName;
    int64_t count = 1;  // errors of the same text are counted here
};

class Runtime {
public:
    // A new runtime becomes the current one.
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Makes this runtime's scene, frame state, GUI state and mixer the ones the static services
    // refer to. start() and frame() do it themselves.
    void makeCurrent();

    Scene& scene() { return scene_; }
    GuiState& gui() { return gui_; }
    AudioMixer& audio() { return audio_; }
    RandomGenerator& random() { return random_; }

    // The store the scene loader keeps this runtime's textures, sounds and skins in; its own
    // unless it is given one shared with other runtimes (before the scene is loaded).
    AssetStore& assetStore() { return *assetStore_; }
    void shareAssets(std::shared_ptr<AssetStore> store) { assetStore_ = std::move(store); }

    // Other assets are owned here for the runtime's life, so handles to them stay valid.
    template <class T>
    T& adopt(std::unique_ptr<T> asset) {
        T& ref = *asset;
        assets_.push_back(std::move(asset));
        return ref;
    }

    void setScreenSize(int width, int height);
    int screenWidth() const { return frame_.screenWidth; }
    int screenHeight() const { return frame_.screenHeight; }

    // Awake of every behaviour, then Start of every behaviour, in scene order.
    void start();
    void frame(float deltaTime, const std::vector<InputEvent>& events);
    int frameCount() const { return frameCount_; }

    // Input state of the frame being run.
    float deltaTime() const { return frame_.deltaTime; }
    float time() const { return frame_.time; }
    const Vector3& mousePosition() const { return frame_.mousePosition; }
    bool mouseButtonUp() const { return frame_.mouseUp; }
    bool mouseButtonDown() const { return frame_.mouseDown; }
    bool mouseButtonHeld() const { return frame_.mouseHeld; }

    // Errors since the last call, each kind once with its count, in the order they first came:
    // at most maxPendingErrors kinds, then one entry counting errors of any other kind.
    static constexpr size_t maxPendingErrors = 64;
    std::vector<ErrorReport> takeErrors();
    // Where reports are printed; stderr by default, null to print nothing.
    void setErrorStream(std::ostream* stream) {
        errorStream_ = stream;
        printToStderr_ = false;
    }

    // Runs one message of one behaviour in its own try block.
    void invoke(MonoBehaviour& behaviour, const char* messageName, void (MonoBehaviour::*message)());

private:
    void report(ErrorReport error);
    void print(const std::string& line);
    void runGuiEvent(GuiEvent event);

    // Declared before the scene, so that it outlives the components that point into it.
    std::shared_ptr<AssetStore> assetStore_ = std::make_shared<AssetStore>();
    Scene scene_;
    std::vector<std::unique_ptr<Object>> assets_;
    std::vector<MonoBehaviour*> behaviours_;
    std::vector<MonoBehaviour*> updaters_;    // those whose type has Update, in scene order
    std::vector<MonoBehaviour*> guiDrawers_;  // and OnGUI
    GuiState gui_;
    AudioMixer audio_;
    RandomGenerator random_;

    FrameState frame_;
    int frameCount_ = 0;

    std::vector<ErrorReport> pendingErrors_;
    std::ostream* errorStream_ = nullptr;
    // Until told otherwise, reports go to the C stderr: no iostreams, whose locale machinery is
    // a fifth of the browser build's program.
    bool printToStderr_ = true;
    std::unordered_map<std::string, int64_t> printedErrors_;  // each kind printed, and its count
    bool saidTooManyKinds_ = false;
};

}  // namespace engine
