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

class SdlBackend final : public platform::Backend {
public:
    // Opens a window of `width` x `height` pixels and the sound; raises std::runtime_error with
    // SDL's reason when there is no window or no OpenGL ES 2 context.
    SdlBackend(const std::string& title, int width, int height, AudioMixer& mixer);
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

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    SdlAudio audio_;
    platform::FrameClock clock_;
    platform::KeyPointer keys_;
};

}  // namespace engine::sdl
