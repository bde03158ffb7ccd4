// The browser backend: a canvas with a WebGL 1 context, its touch and mouse input turned into the
// engine's input events, the page's audio playing the engine's mixer, and a clock. Nothing of
// the game lives here.
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Runtime.h"

#include <string>
#include <vector>

namespace engine::web {

class Canvas {
public:
    // Opens a WebGL 1 context on the canvas that `selector` names and makes it current;
    // raises std::runtime_error when the browser has none.
    explicit Canvas(std::string selector);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Gives the canvas's drawing buffer the size it has on the page, in device pixels.
    void fitToPage();
    int width() const { return width_; }
    int height() const { return height_; }
    // The touch and mouse-button events since the last call (pixels, origin bottom left).
    std::vector<InputEvent> takeEvents();

private:
    void add(InputEvent::Type type, double cssX, double cssY);

    std::string selector_;
    int width_ = 0, height_ = 0;
    double cssWidth_ = 1, cssHeight_ = 1;
    std::vector<InputEvent> events_;
};

// Streams the mixer to the page's audio through OpenAL. Browsers hold sound back until the first
// touch; the stream starts then.
class AudioOutput {
public:
    explicit AudioOutput(AudioMixer& mixer);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Refills the buffers the device has played; call once a frame.
    void pump();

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

double seconds();

}  // namespace engine::web
