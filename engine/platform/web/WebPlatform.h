// The browser backend: a canvas with a WebGL 1 context, touch, mouse and keyboard turned into the
// engine's input events, the page's Web Audio playing the engine's mixer, and a clock that stops
// while the page is hidden. The browser side lives in web_platform.js. Nothing of the game lives
// here.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Math.h"
#include "engine/platform/Platform.h"

namespace engine::web {

// Streams the mixer to the page's Web Audio, a short buffer at a time, about a tenth of a second
// ahead. Browsers hold sound back until a touch's release; every release asks again until it
// plays. The page has one thread, so the lock has nothing to do.
class WebAudio final : public platform::AudioDevice {
public:
    // Silent until open(): making the page's audio context takes a phone tens of milliseconds,
    // a step of the start-up of its own.
    explicit WebAudio(AudioMixer& mixer);
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;
    void open();

    bool isOpen() const override { return open_; }
    // Mixes what the page's audio needs to stay ahead.
    void pump() override;

private:
    AudioMixer& mixer_;
    bool open_ = false;
    std::vector<float> mix_;
};

class WebBackend final : public platform::Backend {
public:
    // On a GPU the drawing buffer follows the screen's device pixels up to this many per CSS
    // pixel, the densest phone screens: at 2 a 3x phone's picture was stretched half as wide
    // again, its lettering soft.
    static constexpr double maxPixelRatio = 3.0;
    // Where the page found the browser's WebGL drawn by the processor (Module.softwareWebGL: no
    // GPU, or one the browser will not use), one device pixel per CSS pixel and no smoothed
    // edges: such a renderer's frame time goes with the samples it fills, and at a phone's ratio,
    // or with four samples a pixel, its long frames held up the page.
    static constexpr double softwarePixelRatio = 1.0;

    // Opens a WebGL 1 context on the canvas that `selector` names and makes it current, listens
    // to the page's input and opens the sound; raises std::runtime_error when the browser has
    // no WebGL.
    WebBackend(std::string selector, AudioMixer& mixer);
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    // Also gives the canvas's drawing buffer the size it has on the page, in device pixels.
    bool pollEvents(std::vector<InputEvent>& events) override;
    int drawableWidth() const override { return width_; }
    int drawableHeight() const override { return height_; }
    // The browser shows the canvas when the frame's callback returns.
    void present() override {}
    platform::AudioDevice& audio() override { return audio_; }
    // The sound, silent until this is called once.
    void openAudio() { audio_.open(); }
    // Whether the context tells without waiting when its shaders are compiled
    // (KHR_parallel_shader_compile, enabled where the browser has it).
    bool tellsWhenShadersCompiled() const { return parallelShaderCompile_; }
    float frameTime() override;

    // The buttons on the screen (pixels, origin top left), which Tab moves the pointer between.
    void setKeyboardTargets(const std::vector<Rect>& screenRects);
    // Says `text` to a screen reader, through the page's live region.
    static void announce(const std::string& text);
    // Calls callback(ms) once the page is idle (between frames), as a task of its own, with the
    // milliseconds it may take.
    static void whenIdle(void (*callback)(int));

    // True once after the WebGL context came back: what was uploaded must be made again.
    bool takeContextRestored();

private:
    void fitToPage();
    void setHidden(bool hidden);
    void setContextLost(bool lost);
    void pause(bool paused);  // no frames while hidden or without a context

    std::string selector_;
    int width_ = 0, height_ = 0;
    double pixelRatioCap_ = maxPixelRatio;
    bool parallelShaderCompile_ = false;
    double cssWidth_ = 1, cssHeight_ = 1;
    WebAudio audio_;
    platform::FrameClock clock_;
    std::vector<Rect> targets_;
    platform::KeyPointer keys_;
    int focused_ = -1;
    bool hidden_ = false, contextLost_ = false, contextRestored_ = false, paused_ = false;
};

}  // namespace engine::web
