/*
 * Runs the game in an SDL window with an OpenGL ES 2 context and plays its mixer through an SDL
 * audio device. The constructor settles on a window and context or throws, and shows the window
 * only once both exist. After that each frame polls events, asks for the frame time and presents.
 * Mouse events go straight to the frame's list, while keys pass through the key pointer, which
 * adds its own events at the end of the poll. Sound is optional: without a device the game runs on
 * silently.
 */
#include "engine/platform/sdl/SdlPlatform.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace engine::sdl {

namespace {
double seconds() { return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency()); }
}  // namespace

// Looks only at the environment and opens nothing. An empty result means a display may exist, and
// a variable set to an empty string counts as unset.
std::string noDisplayReason() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (set("SDL_VIDEODRIVER") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return "";
    return "no display to show the window on (DISPLAY is not set); darts --headless plays without one";
}

SdlBackend::SdlBackend(const std::string& title, int width, int height, AudioMixer& mixer, Smoothing smoothing)
    : audio_(mixer) {
    // Mesa under X only gives an OpenGL ES context through EGL.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw std::runtime_error(std::string("no video: ") + SDL_GetError());
    // A display that cannot be opened makes SDL fall back to drivers that show nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    // A driver named in SDL_VIDEODRIVER is accepted even if it shows nothing, since it was asked
    // for.
    if (driver && (!chosen || !*chosen) &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("no display to show the window on (SDL found only its '" + std::string(driver) +
                                 "' driver); darts --headless plays without one");
    }
    // These attributes apply to windows and contexts created afterwards, so they must come before
    // the first open().
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Smooth edges on the board's wire and rings: four samples a pixel where the driver has
    // them, else a plain framebuffer.
    const auto smoothOrPlain = [&] { return open(title, width, height, 4) || open(title, width, height, 0); };
    if (smoothing == Smoothing::Always) {
        smoothOrPlain();
    } else if (open(title, width, height, 0) && smoothing == Smoothing::Affordable &&
               !platform::isSoftwareRenderer(rendererName_)) {
        // Which renderer draws is known only once a context exists. The plain window, still
        // hidden, is made again with samples on a GPU, where the driver is loaded by then and a
        // window is quick to make; a renderer that draws on the processor keeps the plain one
        // and pays nothing for the question.
        close();
        smoothOrPlain();
    }
    if (!window_) throw std::runtime_error(std::string("no window: ") + SDL_GetError());
    // Reached with a window but no context, which open() leaves behind only when asked for no
    // samples.
    if (!context_) {
        // The message is copied before close(), whose SDL calls could replace it.
        const std::string reason = SDL_GetError();
        close();
        throw std::runtime_error("no OpenGL ES 2 context: " + reason);
    }
    SDL_ShowWindow(window_);
    // Asks for buffer swaps to wait for the screen's refresh.
    SDL_GL_SetSwapInterval(1);
}

// Makes a hidden window and its context, and returns true only with both. The sample attributes
// are set before the window is created because they decide its pixel format.
bool SdlBackend::open(const std::string& title, int width, int height, int samples) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window_) return false;
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        // Without samples the window stays, so that the failure names the context.
        if (samples > 0) close();
        return false;
    }
    // Read through SDL, so that this backend needs no GL library of its own to link.
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned glRenderer = 0x1F01;  // GL_RENDERER
    // glGetString needs a current context, and SDL_GL_CreateContext has just made this one
    // current.
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(glRenderer) : nullptr;
    rendererName_ = name ? reinterpret_cast<const char*>(name) : "";
    samples_ = 0;
    // The driver may grant a different number of samples from the one asked for, so the actual
    // number is read back.
    if (SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples_) != 0 || samples_ < 0) samples_ = 0;
    return true;
}

// The context goes before the window it was made for. Clearing both pointers lets open() start
// afresh and makes a second close() harmless.
void SdlBackend::close() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
}

SdlBackend::~SdlBackend() {
    close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int SdlBackend::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int SdlBackend::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

bool SdlBackend::pollEvents(std::vector<InputEvent>& events) {
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(window_, &windowW, &windowH);
    // Window coordinates to drawable pixels (they differ on high-density screens), y flipped.
    const double sx = windowW > 0 ? double(drawableWidth()) / windowW : 1,
                 sy = windowH > 0 ? double(drawableHeight()) / windowH : 1;
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool down = e.type == SDL_KEYDOWN;
                const SDL_Keycode sym = e.key.keysym.sym;
                if (sym == SDLK_ESCAPE && down) open = false;
                using Key = platform::KeyPointer::Key;
                const bool shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
                // Every key not listed falls through to Tap, so Tap alone proves nothing: the
                // letter A gets it too, and is dropped below because tap is false.
                const Key key = sym == SDLK_LEFT    ? Key::Left
                                : sym == SDLK_RIGHT ? Key::Right
                                : sym == SDLK_UP    ? Key::Up
                                : sym == SDLK_DOWN  ? Key::Down
                                : sym == SDLK_TAB   ? (shift ? Key::Previous : Key::Next)
                                                    : Key::Tap;
                const bool tap = sym == SDLK_SPACE || sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
                // Auto-repeat is dropped for taps and Tab, so holding one acts once. The
                // comparison relies on Next and Previous being the last keys of the enum. Arrow
                // repeats pass, and KeyPointer ignores them as already held.
                if ((key != Key::Tap || tap) && !(e.key.repeat && (key == Key::Tap || key >= Key::Next)))
                    keys_.key(key, down, seconds());
                break;
            }
            case SDL_MOUSEMOTION:
                keys_.mouseAt(static_cast<float>(e.motion.x * sx),
                              static_cast<float>(drawableHeight() - e.motion.y * sy));
                break;
            // A touch screen's touches arrive as mouse button 1 too (SDL's touch-to-mouse).
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT) break;
                events.push_back({e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::Press : InputEvent::Type::Release,
                                  static_cast<float>(e.button.x * sx),
                                  static_cast<float>(drawableHeight() - e.button.y * sy)});
                // The key pointer follows the click, so a later Space or Enter taps at the same
                // spot.
                keys_.mouseAt(events.back().x, events.back().y);
                break;
            default:
                break;
        }
    }
    // Runs on every poll, even without new events, because a held arrow key moves the pointer with
    // time.
    keys_.step(seconds(), drawableWidth(), drawableHeight(), events);
    return open;
}

void SdlBackend::present() { SDL_GL_SwapWindow(window_); }

float SdlBackend::frameTime() { return clock_.tick(seconds()); }

// ---- Audio ------------------------------------------------------------------------------------

SdlAudio::SdlAudio(AudioMixer& mixer) : mixer_(mixer) {
    // A failure here or below is reported and leaves device_ at zero, which the lock functions and
    // the destructor check.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::cerr << "darts: no sound (" << SDL_GetError() << ")\n";
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &SdlAudio::fill;
    want.userdata = this;
    // The final 0 allows no changes to the format, so SDL converts where the hardware differs and
    // fill() can count on mono floats.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        std::cerr << "darts: no sound (" << SDL_GetError() << ")\n";
        return;
    }
    sampleRate_ = have.freq;
    // SDL opens a device paused. The callback starts only now, after the sample rate it reads has
    // been stored.
    SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// While SDL holds this lock the callback does not run, so a frame can change the mixer's sounds
// without fill() reading them halfway.
void SdlAudio::lockDevice() {
    if (device_) SDL_LockAudioDevice(device_);
}

void SdlAudio::unlockDevice() {
    if (device_) SDL_UnlockAudioDevice(device_);
}

// SDL calls this, normally on its audio thread, whenever it needs more sound. With one channel a
// frame is one float, so 4096 bytes are 1024 frames.
void SdlAudio::fill(void* self, unsigned char* stream, int bytes) {
    auto* out = reinterpret_cast<float*>(stream);
    const int frames = bytes / static_cast<int>(sizeof(float));
    // SDL does not promise a cleared buffer; zeros make silence of whatever the mixer leaves
    // unwritten.
    std::memset(stream, 0, static_cast<size_t>(bytes));
    auto& audio = *static_cast<SdlAudio*>(self);
    audio.mixer_.mix(out, frames, audio.sampleRate_);
    // Sounds that add up past full scale are clipped to the range -1 to 1: a sample of 1.3 becomes
    // 1.
    for (int i = 0; i < frames; ++i) out[i] = out[i] > 1 ? 1 : (out[i] < -1 ? -1 : out[i]);
}

}  // namespace engine::sdl
