// The runtime: owns the scene and its assets, runs start-up and frames, and serves the static
// engine services (Time, Input, Screen, Random) that game code calls.
//
// One frame (Runtime::frame):
//   1. the input state takes this frame's touch events;
//   2. every behaviour's Update, in scene order;
//   3. OnGUI once per GUI event: each touch event, then layout, then repaint.
// Every message call runs in its own try block; a runtime error ends that call only and is
// reported once (repeats of the same error are counted, not printed again).
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Scene.h"
#include "engine/gui/Gui.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct InputEvent {
    enum class Type { Press, Release };
    Type type;
    float x, y;  // screen pixels, origin bottom left
};

struct ErrorReport {
    std::string type;
    std::string message;
    std::string component;
    std::string messageName;
    int count = 1;  // identical errors in a row are counted here
};

// xorshift128+: small, fast and the same on every platform, so a seed gives the same game.
class RandomGenerator {
public:
    explicit RandomGenerator(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    double nextUnit();  // uniform in [0, 1)
    float range(float min, float max);

private:
    uint64_t s0_ = 0, s1_ = 0;
};

class Runtime {
public:
    // A new runtime becomes the current one.
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime whose scene the static services refer to.
    static Runtime& current();
    void makeCurrent() { current_ = this; }

    Scene& scene() { return scene_; }
    GuiState& gui() { return gui_; }
    AudioMixer& audio() { return audio_; }
    RandomGenerator& random() { return random_; }

    // Assets are owned here for the runtime's life, so handles to them stay valid.
    template <class T>
    T& adopt(std::unique_ptr<T> asset) {
        T& ref = *asset;
        assets_.push_back(std::move(asset));
        return ref;
    }

    void setScreenSize(int width, int height);
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }

    // Awake of every behaviour, then Start of every behaviour, in scene order.
    void start();
    void frame(float deltaTime, const std::vector<InputEvent>& events);
    int frameCount() const { return frameCount_; }

    // Input state of the frame being run.
    float deltaTime() const { return deltaTime_; }
    float time() const { return time_; }
    const Vector3& mousePosition() const { return mousePosition_; }
    bool mouseButtonUp() const { return mouseUp_; }
    bool mouseButtonDown() const { return mouseDown_; }
    bool mouseButtonHeld() const { return mouseHeld_; }

    // Errors since the last call, with repeat counts.
    std::vector<ErrorReport> takeErrors();
    // Where reports are printed; stderr by default, null to print nothing.
    void setErrorStream(std::ostream* stream) { errorStream_ = stream; }

    // Runs one message of one behaviour in its own try block.
    void invoke(MonoBehaviour& behaviour, const char* messageName, void (MonoBehaviour::*message)());

private:
    void report(ErrorReport error);
    void flushRepeats();
    void runGuiEvent(GuiEvent event);

    static Runtime* current_;

    Scene scene_;
    std::vector<std::unique_ptr<Object>> assets_;
    std::vector<MonoBehaviour*> behaviours_;
    GuiState gui_;
    AudioMixer audio_;
    RandomGenerator random_;

    int screenWidth_ = 800;
    int screenHeight_ = 600;
    int frameCount_ = 0;
    float deltaTime_ = 0;
    float time_ = 0;
    Vector3 mousePosition_;
    bool mouseUp_ = false;
    bool mouseDown_ = false;
    bool mouseHeld_ = false;

    std::vector<ErrorReport> pendingErrors_;
    std::ostream* errorStream_;
    ErrorReport lastPrinted_;
    int lastPrintedRepeats_ = 0;
};

// ---- Static services, as game code calls them ------------------------------------------------

struct Time {
    static float deltaTime() { return Runtime::current().deltaTime(); }
    static float time() { return Runtime::current().time(); }
};

struct Screen {
    static int width() { return Runtime::current().screenWidth(); }
    static int height() { return Runtime::current().screenHeight(); }
};

// Touch input, reported as mouse button 0.
struct Input {
    static bool GetMouseButtonUp(int button) { return button == 0 && Runtime::current().mouseButtonUp(); }
    static bool GetMouseButtonDown(int button) { return button == 0 && Runtime::current().mouseButtonDown(); }
    static bool GetMouseButton(int button) { return button == 0 && Runtime::current().mouseButtonHeld(); }
    static Vector3 mousePosition() { return Runtime::current().mousePosition(); }
};

struct Random {
    // A float between min and max, both included.
    static float Range(float min, float max) { return Runtime::current().random().range(min, max); }
};

}  // namespace engine
