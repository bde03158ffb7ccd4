// The state of the frame being run, and the static services game code reads it through: Time,
// Screen, Input and Random, and the scene that GameObject::Find, Camera::main and
// Physics::Raycast search. The runtime (engine/runtime) owns this state and makes it current
// for its frames; core only holds it, so that it sits below everything else.
#pragma once

#include "engine/core/Current.h"
#include "engine/core/Math.h"

#include <cstdint>

namespace engine {

class Scene;

// A touch or a mouse button, as a platform reports it; or the keyboard's pointer moved (Move),
// pressed or released (Space or Enter) where it is.
struct InputEvent {
    enum class Type { Press, Release, Move };
    Type type;
    float x, y;  // screen pixels, origin bottom left
    bool fromKeys = false;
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

struct FrameState : CurrentInstance<FrameState> {
    Scene* scene = nullptr;
    RandomGenerator* random = nullptr;
    int screenWidth = 800;
    int screenHeight = 600;
    float deltaTime = 0;
    float time = 0;
    Vector3 mousePosition;
    bool mouseUp = false;
    bool mouseDown = false;
    bool mouseHeld = false;
    bool pointerFromKeys = false;  // the last input was the keyboard's pointer
};

// The scene of the current frame state.
Scene& currentScene();

// ---- Static services, as game code calls them ------------------------------------------------

struct Time {
    static float deltaTime() { return FrameState::current().deltaTime; }
    static float time() { return FrameState::current().time; }
};

struct Screen {
    static int width() { return FrameState::current().screenWidth; }
    static int height() { return FrameState::current().screenHeight; }
};

// Touch input, reported as mouse button 0.
struct Input {
    static bool GetMouseButtonUp(int button) { return button == 0 && FrameState::current().mouseUp; }
    static bool GetMouseButtonDown(int button) { return button == 0 && FrameState::current().mouseDown; }
    static bool GetMouseButton(int button) { return button == 0 && FrameState::current().mouseHeld; }
    static Vector3 mousePosition() { return FrameState::current().mousePosition; }
    // True while the pointer is the keyboard's (the arrow keys move it): the game shows where it is.
    static bool pointerFromKeys() { return FrameState::current().pointerFromKeys; }
};

struct Random {
    // A float between min and max, both included.
    static float Range(float min, float max) { return FrameState::current().random->range(min, max); }
};

}  // namespace engine
