// The desktop backend: an SDL2 window with an OpenGL ES 2 context, its touch and mouse input
// turned into the engine's input events, the audio device playing the engine's mixer, and a
// clock. Nothing of the game lives here.
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Runtime.h"

#include <string>
#include <vector>

struct SDL_Window;

namespace engine::sdl {

class Window {
public:
    // Opens a window of `width` x `height` pixels; raises std::runtime_error with SDL's reason.
    Window(const std::string& title, int width, int height);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Appends this frame's touch and mouse-button events (pixels, origin bottom left).
    // Returns false once the window has been closed.
    bool poll(std::vector<InputEvent>& events);
    void present();
    int width() const;  // drawable size in pixels
    int height() const;

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
};

// Plays the mixer on the default audio device. Without a device the game stays silent.
class AudioOutput {
public:
    explicit AudioOutput(AudioMixer& mixer);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool isOpen() const { return device_ != 0; }
    // Holds the device's callback off while a frame changes what plays.
    void lock();
    void unlock();

private:
    static void fill(void* self, unsigned char* stream, int bytes);
    AudioMixer& mixer_;
    unsigned device_ = 0;
    int sampleRate_ = 0;
};

// Seconds since an arbitrary start, for frame times.
double seconds();

}  // namespace engine::sdl
