// The desktop backend: an SDL2 window with an OpenGL ES 2 context, its touch and mouse input
// turned into the engine's input events, the audio device playing the engine's mixer, and a
// clock. Nothing of the game lives here.
#pragma once

#include "engine/audio/Audio.h"
#include "engine/platform/Platform.h"

#include <string>
#include <vector>

struct SDL_Window;

namespace engine::sdl {

// Plays the mixer on the default audio device, from SDL's audio thread. Without a device the
// game stays silent.
class SdlAudio final : public platform::AudioDevice {
public:
    explicit SdlAudio(AudioMixer& mixer);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool isOpen() const override { return device_ != 0; }

protected:
    void lockDevice() override;
    void unlockDevice() override;

private:
    static void fill(void* self, unsigned char* stream, int bytes);
    AudioMixer& mixer_;
    unsigned device_ = 0;
    int sampleRate_ = 0;
};

// Why no window can be shown here (no DISPLAY nor WAYLAND_DISPLAY, and no SDL_VIDEODRIVER
// chosen), or an empty string. Without this check SDL would fall back to its offscreen driver
// and run a game nobody can see.
std::string noDisplayReason();

// Smoothed edges (four samples a pixel) where the driver has them, or none. `Affordable` gives
// them on a GPU and not on a renderer that draws on the processor, where they took a frame of
// the game from about 9 to 16-23 ms under Xvfb: the player gets the steadier frame rate.
// Pictures the game saves (the screenshot mode) are always smoothed, so that they are the same
// on every machine.
enum class Smoothing { Always, Never, Affordable };

class SdlBackend final : public platform::Backend {
public:
    // Opens a window of `width` x `height` pixels and the sound; raises std::runtime_error with
    // SDL's reason when there is no window or no OpenGL ES 2 context.
    SdlBackend(const std::string& title, int width, int height, AudioMixer& mixer,
               Smoothing smoothing = Smoothing::Always);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    bool pollEvents(std::vector<InputEvent>& events) override;
    int drawableWidth() const override;
    int drawableHeight() const override;
    void present() override;
    platform::AudioDevice& audio() override { return audio_; }
    float frameTime() override;
    // The buttons on the screen (pixels, origin top left), which Tab moves the pointer between.
    void setKeyboardTargets(const std::vector<Rect>& screenRects) { keys_.setTargets(screenRects); }
    // The driver's name for its renderer (GL_RENDERER) and the samples a pixel the window got.
    const std::string& rendererName() const { return rendererName_; }
    int samples() const { return samples_; }

private:
    // Makes the window and its context with `samples` a pixel (0: none), hidden; false when the
    // driver has no such framebuffer.
    bool open(const std::string& title, int width, int height, int samples);
    void close();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    SdlAudio audio_;
    platform::FrameClock clock_;
    platform::KeyPointer keys_;
    std::string rendererName_;
    int samples_ = 0;
};

}  // namespace engine::sdl
