#include "engine/platform/web/WebPlatform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

// web_platform.js
extern "C" {
void darts_web_listen();
int darts_web_take_input(float* out, int max);
void darts_web_set_targets(const float* rects, int count);
void darts_web_focus(int index);
void darts_web_announce(const char* text);
void darts_web_when_idle(void (*callback)(int));
void darts_web_context_lost(int lost);
int darts_audio_open();
int darts_audio_wanted(int rate);
void darts_audio_queue(const float* samples, int frames, int rate);
void darts_audio_pause(int paused);
}

namespace engine::web {

namespace {
constexpr int sampleRate = 22050;
constexpr int inputBatch = 32;
}  // namespace

WebBackend::WebBackend(std::string selector, AudioMixer& mixer) : selector_(std::move(selector)), audio_(mixer) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 1;
    attributes.depth = EM_TRUE;
    // The renderer is plain WebGL 1: enabling every extension the browser offers (emscripten's
    // default) took a phone about 46 ms of its start-up.
    attributes.enableExtensionsByDefault = EM_FALSE;
    // Smoothed edges cost four samples a pixel: in chromium's software WebGL they took a 60 fps
    // page to 15-20 fps at two device pixels a CSS pixel, and even at one the game fell to 30-58
    // where it held 60 without them. On dense screens the jagged edges are too fine to see, so
    // only coarser ones get them, and none under software WebGL.
    // The page (web/index.html) makes the context with these same attributes before the game
    // starts, and this finds it made.
    // The JavaScript inside is not C++ for clang-format to lay out.
    // clang-format off
    const bool softwareWebGL = EM_ASM_INT({ return Module.softwareWebGL && Module.softwareWebGL() ? 1 : 0; }) != 0;
    // clang-format on
    if (softwareWebGL) pixelRatioCap_ = softwarePixelRatio;
    attributes.antialias = !softwareWebGL && emscripten_get_device_pixel_ratio() < 2 ? EM_TRUE : EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(selector_.c_str(), &attributes);
    if (context <= 0) throw std::runtime_error("this browser gives the page no WebGL");
    emscripten_webgl_make_context_current(context);
    // The one extension asked for: with it the game asks whether its shaders are done rather than
    // wait for the browser's GPU process to finish them.
    parallelShaderCompile_ = emscripten_webgl_enable_extension(context, "KHR_parallel_shader_compile") == EM_TRUE;
    darts_web_listen();

    // A phone's browser takes the WebGL context away from a page in the background, or when the
    // GPU is needed elsewhere. Saying so (true: the default prevented) asks for it back; until
    // it comes the game stands still, as when hidden, and then everything drawn is made again.
    emscripten_set_webglcontextlost_callback(selector_.c_str(), this, EM_FALSE,
                                             [](int, const void*, void* self) -> EM_BOOL {
                                                 static_cast<WebBackend*>(self)->setContextLost(true);
                                                 return EM_TRUE;
                                             });
    emscripten_set_webglcontextrestored_callback(selector_.c_str(), this, EM_FALSE,
                                                 [](int, const void*, void* self) -> EM_BOOL {
                                                     static_cast<WebBackend*>(self)->setContextLost(false);
                                                     return EM_TRUE;
                                                 });

    // Hidden, the game stands still: no frames, no sound. Shown again, it goes on from where it
    // was, with a short first frame.
    emscripten_set_visibilitychange_callback(this, EM_FALSE,
                                             [](int, const EmscriptenVisibilityChangeEvent* e, void* self) -> EM_BOOL {
                                                 static_cast<WebBackend*>(self)->setHidden(e->hidden != 0);
                                                 return EM_FALSE;
                                             });
    // The page sizes the canvas before it makes the context: setting the same size again would
    // make the drawing buffer again, which takes a slow phone a long while.
    emscripten_get_canvas_element_size(selector_.c_str(), &width_, &height_);
    fitToPage();
}

void WebBackend::setContextLost(bool lost) {
    contextLost_ = lost;
    if (!lost) contextRestored_ = true;
    darts_web_context_lost(lost ? 1 : 0);
    pause(hidden_ || contextLost_);
}

void WebBackend::setHidden(bool hidden) {
    hidden_ = hidden;
    darts_audio_pause(hidden ? 1 : 0);
    pause(hidden_ || contextLost_);
}

bool WebBackend::takeContextRestored() {
    const bool restored = contextRestored_;
    contextRestored_ = false;
    return restored;
}

void WebBackend::pause(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (paused) {
        emscripten_pause_main_loop();
    } else {
        clock_.restart();
        emscripten_resume_main_loop();
    }
}

void WebBackend::fitToPage() {
    emscripten_get_element_css_size(selector_.c_str(), &cssWidth_, &cssHeight_);
    const double ratio = std::min(emscripten_get_device_pixel_ratio(), pixelRatioCap_);
    const int w = std::max(1, static_cast<int>(std::lround(cssWidth_ * ratio)));
    const int h = std::max(1, static_cast<int>(std::lround(cssHeight_ * ratio)));
    if (w != width_ || h != height_) {
        emscripten_set_canvas_element_size(selector_.c_str(), w, h);
        width_ = w;
        height_ = h;
    }
}

bool WebBackend::pollEvents(std::vector<InputEvent>& events) {
    fitToPage();
    // Page points (CSS pixels from the canvas's top left, fractions kept) to drawing-buffer
    // pixels with the origin at the bottom left.
    const double sx = cssWidth_ > 0 ? width_ / cssWidth_ : 1, sy = cssHeight_ > 0 ? height_ / cssHeight_ : 1;
    const auto toScreen = [&](float x, float y) {
        return std::pair{static_cast<float>(x * sx), static_cast<float>(height_ - y * sy)};
    };
    using Key = platform::KeyPointer::Key;
    constexpr Key keys[] = {Key::Left, Key::Right, Key::Up, Key::Down, Key::Tap, Key::Next, Key::Previous};
    const double now = emscripten_get_now() / 1000.0;
    float batch[3 * inputBatch];
    for (int n; (n = darts_web_take_input(batch, inputBatch)) > 0;) {
        for (int i = 0; i < n; ++i) {
            const int kind = static_cast<int>(batch[3 * i]);
            const float a = batch[3 * i + 1], b = batch[3 * i + 2];
            if (kind <= 2) {
                const auto [x, y] = toScreen(a, b);
                keys_.mouseAt(x, y);
                if (kind < 2) events.push_back({kind == 0 ? InputEvent::Type::Press : InputEvent::Type::Release, x, y});
            } else if (const int code = static_cast<int>(a); code >= 1 && code <= 7) {
                keys_.key(keys[code - 1], kind == 3, now);
            }
        }
    }
    keys_.step(now, width_, height_, events);
    if (keys_.focused() != focused_) darts_web_focus(focused_ = keys_.focused());
    return true;
}

float WebBackend::frameTime() { return clock_.tick(emscripten_get_now() / 1000.0); }

void WebBackend::setKeyboardTargets(const std::vector<Rect>& screenRects) {
    const auto same = [](const Rect& a, const Rect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    if (std::equal(screenRects.begin(), screenRects.end(), targets_.begin(), targets_.end(), same)) return;
    targets_ = screenRects;
    keys_.setTargets(targets_);
    focused_ = -1;
    std::vector<float> flat;
    for (const Rect& r : targets_) flat.insert(flat.end(), {r.x, r.y, r.width, r.height});
    darts_web_set_targets(flat.data(), static_cast<int>(targets_.size()));
}

void WebBackend::announce(const std::string& text) { darts_web_announce(text.c_str()); }

void WebBackend::whenIdle(void (*callback)(int)) { darts_web_when_idle(callback); }

// ---- Audio ------------------------------------------------------------------------------------

WebAudio::WebAudio(AudioMixer& mixer) : mixer_(mixer) {}

void WebAudio::open() {
    if (!open_) open_ = darts_audio_open() != 0;
}

void WebAudio::pump() {
    if (!open_) return;
    const int frames = darts_audio_wanted(sampleRate);
    if (frames <= 0) return;
    mix_.assign(size_t(frames), 0.0f);
    mixer_.mix(mix_.data(), frames, sampleRate);
    for (float& s : mix_) s = std::clamp(s, -1.0f, 1.0f);
    darts_audio_queue(mix_.data(), frames, sampleRate);
}

}  // namespace engine::web
