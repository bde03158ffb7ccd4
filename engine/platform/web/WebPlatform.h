// The browser backend: a canvas with a WebGL 1 context, its touch and mouse input turned into the
// engine's input events, the page's audio playing the engine's mixer, and a clock. Nothing of
// the game lives here.
#pragma once

#include "engine/audio/Audio.h"
#include "engine/platform/Platform.h"

#include <string>
#include <vector>

namespace engine::web {

// Streams the mixer to the page's audio through OpenAL. Browsers hold sound back until the first
// touch; the stream starts then. The page has one thread, so the lock has nothing to do.
class WebAudio final : public platform::AudioDevice {
public:
    explicit WebAudio(AudioMixer& mixer);
    ~WebAudio() override;
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    bool isOpen() const override { return device_ != nullptr; }
    // Refills the buffers the device has played.
    void pump() override;

private:
    void fill(unsigned buffer);

    AudioMixer& mixer_;
    void* device_ = nullptr;
    void* context_ = nullptr;
    unsigned source_ = 0;
    unsigned buffers_[4] = {};
    std::vector<float> mix_;
    std::vector<short> samples_;
};

class WebBackend final : public platform::Backend {
public:
    // Opens a WebGL 1 context on the canvas that `selector` names and makes it current, and the
    // sound; raises std::runtime_error when the browser has no WebGL.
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
    float frameTime() override;

private:
    void fitToPage();
    void add(InputEvent::Type type, double cssX, double cssY);

    std::string selector_;
    int width_ = 0, height_ = 0;
    double cssWidth_ = 1, cssHeight_ = 1;
    std::vector<InputEvent> events_;
    WebAudio audio_;
    platform::FrameClock clock_;
};

}  // namespace engine::web
