// The contract every platform backend implements, and the one frame step they all share.
//
// A backend is thin: it turns the outside world into the engine's inputs (this frame's touch
// events, the drawable size, the frame time) and shows what was drawn. Three implement it:
//   headless/  no window: the driver queues the events and sets the frame time (tests, tools)
//   sdl/       the desktop window (SDL2 + OpenGL ES 2)
//   web/       the phone's browser (a WebGL canvas, touch, the page's audio)
// To add a platform, implement Backend and AudioDevice in a folder of its own and call runFrame
// from its loop; nothing of the game changes.
#pragma once

#include "engine/runtime/Runtime.h"

#include <functional>
#include <string_view>
#include <vector>

namespace engine::platform {

// The device that plays the runtime's mixer. Its callback may run on a thread of its own, so a
// frame, which starts and stops sounds, holds it off with a Lock.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual bool isOpen() const = 0;
    // Feeds a device that is not fed by a callback of its own; called once a frame.
    virtual void pump() {}

    class Lock {
    public:
        explicit Lock(AudioDevice& device) : device_(device) { device_.lockDevice(); }
        ~Lock() { device_.unlockDevice(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        AudioDevice& device_;
    };
    Lock lock() { return Lock(*this); }

protected:
    virtual void lockDevice() {}
    virtual void unlockDevice() {}
};

// A device that plays nothing: headless runs, and platforms whose sound failed to open.
class SilentAudio final : public AudioDevice {
public:
    bool isOpen() const override { return false; }
};

class Backend {
public:
    virtual ~Backend() = default;

    // ---- Input ----
    // Appends the touch and mouse-button events since the last call (pixels, origin bottom
    // left). Returns false once the player has closed the game.
    virtual bool pollEvents(std::vector<InputEvent>& events) = 0;

    // ---- Screen ----
    virtual int drawableWidth() const = 0;  // pixels
    virtual int drawableHeight() const = 0;
    // Shows the frame just drawn.
    virtual void present() = 0;

    // ---- Sound ----
    virtual AudioDevice& audio() = 0;

    // ---- Clock ----
    // Seconds the frame about to run covers.
    virtual float frameTime() = 0;
};

// Frame times of a real-time backend from a clock in seconds. A long stall (a dragged window, a
// tab in the background, a breakpoint) counts as a tenth of a second, so it never flings a dart
// across the room.
class FrameClock {
public:
    static constexpr double longestFrame = 0.1;
    float tick(double nowSeconds);
    // Forgets the time that has passed, so that the next frame after a pause is a short one.
    void restart() { started_ = false; }

private:
    double last_ = 0;
    bool started_ = false;
};

// The keyboard's pointer, for players without a mouse or a touch screen: the arrow keys move it
// (slowly at first, faster while held), Space or Enter taps where it is, Tab and Shift+Tab put it
// on the buttons of the screen in turn. A backend feeds it the keys and the mouse's moves and
// adds what it makes to the frame's events; the game shows the pointer while it comes from keys.
class KeyPointer {
public:
    enum class Key { Left, Right, Up, Down, Tap, Next, Previous };

    void key(Key key, bool down, double nowSeconds);
    // The mouse moved here (pixels, origin bottom left): Space and Enter tap there from now on.
    void mouseAt(float x, float y);
    // The buttons on the screen now (pixels, origin top left, as the GUI lays them out). When
    // they change while Tab has the pointer on one of them, it goes back to the middle.
    void setTargets(const std::vector<Rect>& screenRects);
    // Moves the pointer for the arrow keys held and appends the events made since the last step.
    void step(double nowSeconds, int width, int height, std::vector<InputEvent>& events);
    // The button Tab put the pointer on, or -1.
    int focused() const { return focused_; }

private:
    void place(float x, float y);

    bool held_[4] = {};    // Left, Right, Up, Down
    bool nudged_[4] = {};  // pressed since the last step
    double heldSince_ = 0, lastStep_ = 0;
    bool placed_ = false;
    float x_ = 0, y_ = 0;
    int width_ = 800, height_ = 600;
    std::vector<InputEvent> pending_;
    std::vector<Rect> targets_;
    int focused_ = -1;
};

// True when an OpenGL renderer's name (GL_RENDERER) is one that draws on the processor: Mesa's
// llvmpipe, softpipe and swrast, SwiftShader, Apple's and Microsoft's software renderers. Such a
// renderer pays for every sample of a smoothed edge in full.
bool isSoftwareRenderer(std::string_view glRenderer);

// The buttons of the runtime's last GUI repaint (pixels, origin top left): where Tab goes.
std::vector<Rect> buttonRects(Runtime& runtime);

// One frame on any backend: the events, the drawable size, the behaviours' frame with the audio
// device held off, the audio fed, then `draw` (width, height; may be empty) and present.
// Returns false once the player has closed the game.
bool runFrame(Backend& backend, Runtime& runtime, const std::function<void(int, int)>& draw);

}  // namespace engine::platform
